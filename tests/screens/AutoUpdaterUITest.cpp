#include "core/Shared.h"
#include "editor/MessageWindow.h"
#include "platform/UrlPolicy.h"
#include "screens/AutoUpdaterUI.h"
#include "support/DesktopInput.h"
#include "support/FakeService.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/HostileServer.h"
#include "support/OpenWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
    /** A stand-in for the user's opener: records each argument list it is started with. */
    struct RecordingOpener
    {
        RecordingOpener()
        {
            folder.createDirectory();
            script.replaceWithText ("#!/bin/sh\necho \"$@\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
            script.setExecutePermission (true);
        }

        ~RecordingOpener() { folder.deleteRecursively(); }

        juce::StringArray calls() const
        {
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());
            lines.removeEmptyStrings();
            return lines;
        }

        juce::File folder { juce::File::createTempFile ("opener") };
        juce::File script { folder.getChildFile ("open.sh") }, log { folder.getChildFile ("calls.txt") };
    };

    /** Posts a message to the message thread every 10 ms, once the one before
        has run, and keeps how long each waited. */
    class PostedMessageProbe : private juce::Thread
    {
    public:
        PostedMessageProbe() : juce::Thread ("posted message probe") { startThread(); }
        ~PostedMessageProbe() override { stopThread (5000); }

        double longestWaitMs() const { return state->longest.load(); }
        int numLate() const          { return state->late.load(); }
        int numRun() const           { return state->runs.load(); }

        /** While the test itself holds the message thread (a snapshot), nothing is counted. */
        void pause()  { state->paused = true; ++state->generation; }
        void resume() { ++state->generation; state->paused = false; }

        static constexpr double lateMs = 50.0;

    private:
        struct State
        {
            std::atomic<double> longest { 0.0 };
            std::atomic<bool> paused { false };
            std::atomic<int> generation { 0 };
            std::atomic<int> late { 0 }, runs { 0 };
        };

        void run() override
        {
            while (! threadShouldExit())
            {
                auto ran = std::make_shared<juce::WaitableEvent>();
                const auto posted = juce::Time::getMillisecondCounterHiRes();
                const int generation = state->generation;
                juce::MessageManager::callAsync ([state = state, ran, posted, generation]
                {
                    const auto waited = juce::Time::getMillisecondCounterHiRes() - posted;
                    if (state->paused || state->generation != generation)
                    {
                        ran->signal();
                        return;
                    }

                    if (waited > state->longest.load())
                        state->longest = waited;
                    state->late += waited > lateMs ? 1 : 0;
                    ++state->runs;
                    ran->signal();
                });

                while (! threadShouldExit() && ! ran->wait (20)) {}
                wait (10);
            }
        }

        std::shared_ptr<State> state = std::make_shared<State>();
    };

    /** A version list of n products whose rows are padded to rowBytes. */
    std::string longVersionList (const FakeService& fake, int n, int rowBytes = 0)
    {
        std::string list ("[");
        for (int i = 0; i < n; ++i)
        {
            auto row = std::string (i > 0 ? "," : "") + R"({"product": "BV Product )" + std::to_string (i)
                     + R"(", "version": 1, "download": ")" + (fake.baseUrl() + "media/p").toStdString() + std::to_string (i) + R"(.deb", "notes": ")";
            row += std::string ((size_t) juce::jmax (0, rowBytes - (int) row.size() - 3), 'n') + "\"}";
            list += row;
        }
        return list + "]";
    }

    juce::String versionList (const FakeService& fake)
    {
        const auto media = fake.baseUrl() + "media/";
        return R"([{"product": "BV Fendril", "version": 8.28, "download": ")" + media + R"(fendril-8.28.deb"},)"
               R"( {"product": "BV Ondrell", "version": "2.1", "download": ")" + media + R"(ondrell%202.1.deb"},)"
               R"( {"product": "BV Zephyr", "version": 1.5, "download": ")" + media + R"(zephyr.deb"},)"
               R"( {"product": "BV Legacy", "version": "soon", "download": ")" + media + R"(legacy.deb"},)"
               R"( {"product": "BV Escape", "version": 9, "download": ")" + media + R"(%2E%2E"}])";
    }

    class Updater : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! hasDisplay() || ! mouse.isAvailable())
                GTEST_SKIP() << "needs the test display";

            setMessageWindowsShown (false);
            updatesFolder.deleteRecursively();
            fake.becomeTheService();
            auto config = fake.config();
            config.webSiteUrl = "https://www.brevilon.example/";
            API_Adaptor::setServiceConfig (config);
            fake.script ("updates/get_all_current_versions/", FakeService::Reply::json (versionList (fake).toStdString()));

            // This product records itself without "BV "; another product under its full name.
            user.appendChild (juce::ValueTree ("Fendril").setProperty ("version", 8.28, nullptr), nullptr);
            user.appendChild (juce::ValueTree ("BVOndrell").setProperty ("version", 2.0, nullptr), nullptr);
            user.appendChild (juce::ValueTree ("BVLegacy").setProperty ("version", 3.0, nullptr), nullptr);
        }

        void TearDown() override
        {
            closeOpenWindows();
            API_Adaptor::setServiceConfig (AppConfig());
        }

        /** Opens the panel in its window and waits for its rows. */
        AutoUpdaterUI* open (int rows = 5)
        {
            openUpdaterWindow (nullptr, user);
            window = SettingsWindow::getOpenWindows().getLast();
            auto* panel = dynamic_cast<AutoUpdaterUI*> (window->getContent());
            panel->useLauncher (std::make_unique<ExternalLauncher> (opener.script.getFullPathName()));
            if (rows > 0)
            {
                EXPECT_TRUE (pumpMessagesUntil ([&] { return panel->getRows().getNumChildren() == rows && panel->getRowButton (rows - 1) != nullptr; }, 20000));
            }
            return panel;
        }

        static juce::String rowText (AutoUpdaterUI& panel, int row)
        {
            auto* b = panel.getRowButton (row);
            return b->getButtonText() + (b->isEnabled() ? "" : " (off)") + " " + juce::String (hex (b->findColour (juce::TextButton::buttonColourId)).substr (2));
        }

        DesktopInput mouse; // holds the test display; X errors are not fatal meanwhile
        FakeService fake;
        juce::ValueTree user { "userData" };
        RecordingOpener opener;
        SettingsWindow* window = nullptr;
        juce::SharedResourcePointer<MySharedData> shared;
        ScopedDefaultSkin skin;
    };
}

TEST (UpdaterTargets, InstallersArePlainFilesInsideTheUpdatesFolderOnly)
{
    updatesFolder.getChildFile ("folder.deb").createDirectory();
    updatesFolder.getChildFile ("folder.deb/keep.txt").replaceWithText ("kept");

    struct Case { const char* url; const char* name; };
    const Case cases[] = {
        { "https://cdn.example/media/fendril-8.28.deb",      "fendril-8.28.deb" },
        { "https://cdn.example/media/ondrell%202.1.deb?x=1", "ondrell 2.1.deb" },
        { "https://cdn.example/media/%2E%2E",                nullptr },
        { "https://cdn.example/media/..%2F..%2Fevil.deb",    nullptr },
        { "https://cdn.example/media/~evil.deb",             nullptr },
        { "https://cdn.example/",                            nullptr },
        { "https://cdn.example/media/folder.deb",            nullptr },
        { "https://cdn.example/media/caf%C3%A9.deb",         "caf\xc3\xa9.deb" },
        { "https://cdn.example/media/fendril-8.29%FF.deb",   nullptr },
        { "https://cdn.example/media/fendril.deb?v=%C3%28",  nullptr },
    };

    // Built as the updater builds the links of its reply.
    for (const auto& c : cases)
        EXPECT_EQ (AutoUpdaterUI::getDownloadTarget (UrlPolicy::toUrl (c.url)),
                   c.name == nullptr ? juce::File() : updatesFolder.getChildFile (juce::CharPointer_UTF8 (c.name))) << c.url;

    EXPECT_EQ (updatesFolder.getChildFile ("folder.deb/keep.txt").loadFileAsString(), "kept") << "no folder is deleted";
    updatesFolder.deleteRecursively();
}

TEST_F (Updater, RowsShowInstalledAndAvailableVersionsWithTheirAction)
{
    // A leftover installer of the product that is up to date goes.
    updatesFolder.createDirectory();
    updatesFolder.getChildFile ("fendril-8.28.deb").replaceWithText ("old");

    auto* panel = open (0);
    saveSnapshot (renderComponent (*window), "updater-checking");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getRowButton (4) != nullptr; }, 20000));
    EXPECT_EQ (fake.requestsTo ("updates/get_all_current_versions/")[0].field ("OS"), "Linux");

    struct Row { const char* link; const char* action; };
    const Row rows[] = {
        { "BV Fendril", "Up To Date (off) ffa500" },
        { "BV Ondrell", "Get Update 008000" },
        { "BV Zephyr",  "Download ffa500" },
        { "BV Legacy",  "Up To Date (off) ffa500" },   // "soon" reads as 0: the installed one is newer
        { "BV Escape",  "Unavailable (off) ffa500" },  // no file name of ours: nothing to fetch
    };
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ (panel->getLink (j)->getButtonText(), rows[j].link);
        EXPECT_EQ (rowText (*panel, j), rows[j].action) << j;
    }

    EXPECT_EQ (panel->getLink (1)->getURL().toString (false), "https://www.brevilon.example/products/BVOndrell");
    EXPECT_FLOAT_EQ (panel->getInstalledVersion ("BV Fendril"), 8.28f);
    EXPECT_FLOAT_EQ (panel->getInstalledVersion ("BV Zephyr"), 0.0f);
    EXPECT_FALSE (updatesFolder.getChildFile ("fendril-8.28.deb").exists());
    pumpMessages (100);
    saveSnapshot (renderComponent (*window), "updater-rows");

    // Installers on disk turn their rows to "Install".
    updatesFolder.getChildFile ("ondrell 2.1.deb").replaceWithText ("x");
    updatesFolder.getChildFile ("zephyr.deb").replaceWithText ("x");
    panel->updateRows();
    EXPECT_EQ (rowText (*panel, 1), "Install 0000ff");
    EXPECT_EQ (rowText (*panel, 2), "Install ffa500");

    pumpMessages (100);
    saveSnapshot (renderComponent (*window), "updater-rows-installers");
}

TEST_F (Updater, ALongListKeepsThePanelsSizeAndScrolls)
{
    fake.script ("updates/get_all_current_versions/", FakeService::Reply::json (longVersionList (fake, 100)));

    auto* panel = open (100);
    EXPECT_EQ (panel->getHeight(), 550);
    EXPECT_LE (window->getHeight(), 550 + 60) << "the window's title bar and close button stay where they were";
    EXPECT_TRUE (panel->getNoteText().isEmpty()) << "nothing was left out";

    // The last row scrolls into view, its widgets where its cells are.
    auto& view = panel->getRowsView();
    EXPECT_TRUE (view.getVerticalScrollBar().isVisible());
    view.setViewPosition (0, view.getViewedComponent()->getHeight());
    auto* last = panel->getRowButton (99);
    const auto shown = view.getViewArea();
    EXPECT_TRUE (shown.contains (last->getBounds())) << shown.toString() << " " << last->getBounds().toString();
    EXPECT_EQ (panel->getLink (99)->getButtonText(), "BV Product 99");
    EXPECT_EQ (last->getButtonText(), "Download");

    pumpMessages (100);
    saveSnapshot (renderComponent (*window), "updater-long-list-scrolled");
}

TEST_F (Updater, AReplyAtTheSizeCapListsAFewRowsAndLeavesTheMessageThreadFree)
{
    // 20,000 products just under the 32 MiB a reply may have.
    const auto body = longVersionList (fake, 20000, 1650);
    ASSERT_LT (body.size(), (size_t) API_Adaptor::maxReplyBytes);
    ASSERT_GT (body.size(), (size_t) API_Adaptor::maxReplyBytes - 1024 * 1024);
    // The service holds its answer; the reply arrives as the client's worker
    // delivers one (stored from another thread, then announced), however
    // slowly this machine would move 32 MiB through the loopback meanwhile.
    auto held = FakeService::Reply::json ("[]");
    held.held = true;
    fake.script ("updates/get_all_current_versions/", held);

    auto* panel = open (0);
    PostedMessageProbe probe; // from the window's opening on
    auto& client = panel->getWebClient();
    std::thread worker ([&client, &body]
    {
        client.storeResult (API_Adaptor::endpoint ("updates/get_all_current_versions/"), juce::String::fromUTF8 (body.data(), (int) body.size()));
        client.sendChangeMessage();
    });
    const std::unique_ptr<std::thread, void (*) (std::thread*)> joined (&worker, [] (std::thread* t) { t->join(); });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getRowButton (AutoUpdaterUI::maxRows - 1) != nullptr; }, 120000))
        << panel->getStatusText() << ", " << fake.requestsTo ("updates/get_all_current_versions/").size() << " requests";
    pumpMessages (AutoUpdaterUI::stateCheckMs * 2);

    EXPECT_EQ (panel->getRows().getNumChildren(), AutoUpdaterUI::maxRows);
    EXPECT_EQ (panel->getNumOffered(), 20000);
    EXPECT_EQ (panel->getRowButton (AutoUpdaterUI::maxRows), nullptr);
    EXPECT_EQ (panel->getNoteText(), "The service offered 20000 products: the first 200 are listed");
    EXPECT_EQ (panel->getHeight(), 550);
    probe.pause();
    saveSnapshot (renderComponent (*window), "updater-list-cut");

    // The rows' states are looked at a few per tick, never all in one: with
    // an installer on disk for every row, each tick turns only a few
    // buttons, and within a few rounds all of them, even when every tick
    // comes late, as on a loaded machine. (The test drives the ticks itself,
    // and the probe does not count those waits.)
    panel->stopTimer();
    ASSERT_TRUE (updatesFolder.createDirectory());
    for (int i = 0; i < AutoUpdaterUI::maxRows; ++i)
        updatesFolder.getChildFile ("p" + juce::String (i) + ".deb").replaceWithText ("installer");

    const auto installs = [panel]
    {
        int n = 0;
        for (int i = 0; i < AutoUpdaterUI::maxRows; ++i)
            n += panel->getRowButton (i)->getButtonText() == "Install" ? 1 : 0;
        return n;
    };
    int turned = installs(), mostInOneTick = 0;
    EXPECT_EQ (turned, 0);
    const auto end = juce::Time::getMillisecondCounter() + 5 * (juce::uint32) AutoUpdaterUI::stateCheckMs;
    while (turned < AutoUpdaterUI::maxRows && juce::Time::getMillisecondCounter() < end)
    {
        panel->timerCallback();
        const auto now = installs();
        mostInOneTick = juce::jmax (mostInOneTick, now - turned);
        turned = now;
        juce::Thread::sleep (2 * AutoUpdaterUI::timerPeriodMs);
    }
    EXPECT_EQ (turned, AutoUpdaterUI::maxRows);
    EXPECT_LE (mostInOneTick, AutoUpdaterUI::maxRows / 4);
    panel->startTimer (AutoUpdaterUI::timerPeriodMs);
    probe.resume();

    closeOpenWindows();
    fake.release();
    pumpMessages (500);

    // The goal is 50 ms for every posted message; a loaded test machine
    // adds pauses of its own, so a few may take longer, none for long.
    // ThreadSanitizer slows every step many times over: there the test checks
    // the threads' handing over, not the timing.
    ASSERT_GT (probe.numRun(), 20);
   #if ! defined (__SANITIZE_THREAD__)
    EXPECT_LE (probe.numLate(), probe.numRun() / 20) << probe.numLate() << " of " << probe.numRun() << " waited over 50 ms";
    EXPECT_LT (probe.longestWaitMs(), 500.0);
   #endif
    EXPECT_TRUE (fake.requestsTo ("media/p0.deb").empty()) << "nothing is fetched unasked";
}

TEST_F (Updater, DownloadsShowTheirProgressAndFailuresTheirReason)
{
    auto held = FakeService::Reply::file ("zephyr installer");
    held.held = true;
    fake.script ("media/zephyr.deb", held);
    // The fake may see the escaped name decoded or not.
    const auto scriptOndrell = [&] (const FakeService::Reply& reply)
    {
        fake.script ("media/ondrell%202.1.deb", reply);
        fake.script ("media/ondrell 2.1.deb", reply);
    };
    const auto ondrellRequests = [&] { return fake.requestsTo ("media/ondrell%202.1.deb").size() + fake.requestsTo ("media/ondrell 2.1.deb").size(); };
    scriptOndrell (FakeService::Reply::page (404, "<html>gone</html>"));

    auto* panel = open();

    // While it downloads the button shows how far it got, and does nothing more.
    panel->getRowButton (2)->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! fake.requestsTo ("media/zephyr.deb").empty(); }, 20000));
    pumpMessages (200);
    EXPECT_TRUE (rowText (*panel, 2).startsWith ("0% (off)")) << rowText (*panel, 2);
    fake.release();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getRowButton (2)->getButtonText() == "Install"; }, 20000));
    EXPECT_TRUE (panel->getRowButton (2)->isEnabled());

    // A failed download says why, and may be asked for again.
    panel->getRowButton (1)->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getRowButton (1)->getButtonText() == "Retry"; }, 20000));
    EXPECT_EQ (getLastMessageWindowText(), "Could not download BV Ondrell: status 404");
    EXPECT_EQ (panel->getRowButton (1)->getTooltip(), "Download failed: status 404");
    EXPECT_TRUE (panel->getRowButton (1)->isEnabled());
    EXPECT_FALSE (updatesFolder.getChildFile ("ondrell 2.1.deb").exists());

    scriptOndrell (FakeService::Reply::file ("ondrell installer"));
    panel->getRowButton (1)->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getRowButton (1)->getButtonText() == "Install"; }, 20000));
    EXPECT_EQ (ondrellRequests(), 2u);

    // A row with nothing to fetch cannot be pressed.
    EXPECT_FALSE (panel->getRowButton (4)->isEnabled());
    pumpMessages (100);
    saveSnapshot (renderComponent (*window), "updater-downloads");
}

TEST_F (Updater, WithoutAServiceItReadsOfflineAndAsksNothing)
{
    API_Adaptor::setServiceConfig (AppConfig());
    auto* panel = open (0);
    pumpMessages (1000);

    EXPECT_EQ (panel->getStatusText(), "Offline");
    EXPECT_EQ (fake.count(), 0u);
    saveSnapshot (renderComponent (*window), "updater-offline");
}

TEST_F (Updater, AFailingServiceIsAskedAgainLessAndLessOften)
{
    HostileServer hostile;
    HostileServer elsewhere ("127.0.0.2");
    const std::string path ("api/updates/get_all_current_versions/");
    auto config = fake.config();

    struct Case { const char* name; std::function<void()> script; const char* status; };
    const Case cases[] = {
        { "an error page",           [&] { hostile.plain (path, "<html>Service Unavailable</html>"); }, "No version list from the service" },
        { "a redirect elsewhere",    [&] { hostile.redirect (path, 302, elsewhere.url ("x").toStdString()); }, "Offline" },
        { "a body that never ends",  [&] { hostile.large (path, 64u * 1024 * 1024, false); }, "Offline" },
        { "no list in it",           [&] { hostile.plain (path, R"({"products": 3})"); }, "No version list from the service" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.script();
        const auto before = hostile.hits (path);
        config.serviceBaseUrl = hostile.url ("api/");
        API_Adaptor::setServiceConfig (config);

        auto* panel = open (0);
        pumpMessages (7000);

        // Asked at once, again 2 s after that failed, then 4 s after the next:
        // never back to back.
        const auto asked = hostile.hits (path) - before;
        EXPECT_GE (asked, 1u);
        EXPECT_LE (asked, 3u);

        // A slow machine may still be reading the first or second reply by now.
        pumpMessagesUntil ([&] { return panel->getStatusText() != "Checking Online"
                                        && panel->getRetryDelayMs() >= 2 * AutoUpdaterUI::firstRetryMs; }, 60000);
        EXPECT_EQ (panel->getStatusText(), c.status);
        EXPECT_GE (panel->getRetryDelayMs(), 2 * AutoUpdaterUI::firstRetryMs);
        closeOpenWindows();
    }

    EXPECT_EQ (elsewhere.hits ("x"), 0u);
}

TEST_F (Updater, TheWaitBetweenRequestsDoublesUpToItsCeiling)
{
    // Nothing listens at this port.
    auto config = fake.config();
    config.serviceBaseUrl = "http://127.0.0.1:1/api/";
    API_Adaptor::setServiceConfig (config);

    auto* panel = open (0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getStatusText() == "Offline"; }, 20000));

    // The doubling itself, without waiting minutes for it.
    auto& client = panel->getWebClient();
    int last = panel->getRetryDelayMs();
    for (int i = 0; i < 8; ++i)
    {
        client.storeResult (API_Adaptor::endpoint ("updates/get_all_current_versions/"), {});
        client.sendSynchronousChangeMessage();
        EXPECT_EQ (panel->getRetryDelayMs(), juce::jmin (last * 2, AutoUpdaterUI::maxRetryMs));
        last = panel->getRetryDelayMs();
    }
    EXPECT_EQ (last, AutoUpdaterUI::maxRetryMs);
}

TEST_F (Updater, ButtonsDownloadThenShowTheInstallerWithoutRunningIt)
{
    if (! mouse.isAvailable())
        GTEST_SKIP() << "needs pointer input";

    // Something outside the Updates folder that a hostile name would reach.
    const auto sentinel = userSupportFolder.getChildFile ("config.json");
    ASSERT_TRUE (sentinel.existsAsFile());

    auto* panel = open();
    juce::Component::SafePointer<AutoUpdaterUI> alive (panel);

    // "Download" fetches the installer into the Updates folder.
    mouse.click (DesktopInput::centreOf (*panel->getRowButton (2)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return updatesFolder.getChildFile ("zephyr.deb").existsAsFile(); }, 20000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->getRowButton (2)->getButtonText() == "Install"; }, 20000));

    // A name that is no file of ours fetches nothing and touches nothing.
    mouse.click (DesktopInput::centreOf (*panel->getRowButton (4)));
    pumpMessages (200);
    EXPECT_TRUE (fake.requestsTo ("media/%2E%2E").empty() && fake.requestsTo ("media/..").empty());
    EXPECT_TRUE (sentinel.existsAsFile());

    // The product link goes to the browser as one argument.
    mouse.click (DesktopInput::centreOf (*panel->getLink (2)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return opener.calls().size() == 1; }, 20000));
    EXPECT_EQ (opener.calls()[0], "https://www.brevilon.example/products/BVZephyr");

    // "Install" shows the folder and the product page, never runs the file, and closes the window.
    const auto installer = updatesFolder.getChildFile ("zephyr.deb");
    const auto ran = updatesFolder.getChildFile ("ran");
    installer.replaceWithText ("#!/bin/sh\ntouch '" + ran.getFullPathName() + "'\n", false, false, "\n");
    installer.setExecutePermission (true);

    mouse.click (DesktopInput::centreOf (*panel->getRowButton (2)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return opener.calls().size() == 3; }, 20000));
    auto shown = opener.calls();
    shown.remove (0);
    shown.sort (false);
    EXPECT_EQ (shown.joinIntoString ("|"), updatesFolder.getFullPathName() + "|https://www.brevilon.example/products/BVZephyr");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return alive == nullptr; }, 20000)) << "the window closes";
    EXPECT_FALSE (ran.exists());
    EXPECT_TRUE (installer.existsAsFile());
}

#include "screens/AccountFixture.h"

#include "content/ReplyBounds.h"
#include "core/Shared.h"
#include "screens/NewsList.h"
#include "support/LargeReplies.h"
#include "support/PostedMessageProbe.h"

namespace
{
    juce::String newsItem (const juce::String& action, const juce::String& actionUrl)
    {
        return R"({"headline": "H", "body": "B", "action": ")" + action + R"(", "action_url": )" + juce::JSON::toString (actionUrl) + "}";
    }
}

using NewsPage = AccountTest;

TEST_F (NewsPage, BuildsOneEntryPerNewsAndGrowsToHoldThem)
{
    cacheNewsPictures();

    NewsList page;
    page.setSize (380, 382);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getNumEntries() == 3; }, 20000));

    const auto requests = fake.requestsTo ("marketing/get_news/");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].fieldNames(), std::vector<std::string> { "OS" });

    EXPECT_EQ (page.getHeight(), 460);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (page.getEntry (i)->getBounds(), juce::Rectangle<int> (2, 2 + 152 * i, 366, 150)) << i;

    EXPECT_TRUE (page.getEntry (0)->getActionButton().isVisible());
    EXPECT_EQ (page.getEntry (0)->getActionButton().getButtonText(), "Update");
    EXPECT_FALSE (page.getEntry (2)->getActionButton().isVisible());
    EXPECT_EQ (page.getEntry (1)->getPicture().getBounds(), juce::Rectangle<int> (8, 8, 134, 134));

    // A newer reply replaces the entries: never twice the same news.
    page.getClient().storeResult (API_Adaptor::endpoint ("marketing/get_news/"), "[" + newsItem ("Go", "https://www.example/") + "]");
    page.changeListenerCallback (&page.getClient());
    EXPECT_EQ (page.getNumEntries(), 1);
    EXPECT_EQ (page.getNumChildComponents(), 1);
}

TEST_F (NewsPage, ActionsOpenWebPagesThroughTheLauncherOrFetchPackagesAndNeverRunText)
{
    const auto zip = fake.baseUrl() + "media/pack.zip";
    const auto tricky = juce::String (R"(https://www.example/a?q=$(touch pwned)&r="; rm -rf ~; ")");
    const auto list = "[" + newsItem ("Read", tricky) + "," + newsItem ("Run", "javascript:alert(1)") + ","
                    + newsItem ("Open", fake.baseUrl() + "media/PACK.ZIP") + "," + newsItem ("Install", zip) + "]";
    fake.script ("marketing/get_news/", FakeService::Reply::json (list.toStdString()));

    NewsList page;
    page.setSize (380, 382);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getNumEntries() == 4; }, 20000));

    for (int i = 0; i < 4; ++i)
        page.getEntry (i)->buttonClicked (&page.getEntry (i)->getActionButton());

    // The web pages, each as one plain argument; the script address never.
    launched (2);
    pumpMessages (300);
    auto lines = launched (2);
    lines.sort (false);
    juce::StringArray expected (juce::URL (tricky).toString (true), fake.baseUrl() + "media/PACK.ZIP");
    expected.sort (false);
    EXPECT_EQ (lines, expected);
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());

    // The package is fetched into the library (and refused there: it is no zip).
    EXPECT_TRUE (pumpMessagesUntil ([&] { return fake.requestsTo ("media/pack.zip").size() == 1; }, 20000));
    EXPECT_TRUE (fake.requestsTo ("media/PACK.ZIP").empty());
}

TEST_F (NewsPage, ALinkThatCannotBeOpenedIsRefusedAndTheUserTold)
{
    const char* const links[] = {
        "javascript:alert(1)",
        "file:///etc/passwd",
        "/etc/passwd",
        "https://www.example/page?name=caf%E9",     // an escape that is no text
        "http://elsewhere.example/pack.zip",        // a package from outside the policy
    };

    juce::String list ("[");
    for (const auto* link : links)
        list << (list.length() > 1 ? "," : "") << newsItem ("Go", link);
    fake.script ("marketing/get_news/", FakeService::Reply::json ((list + "]").toStdString()));

    NewsList page;
    page.setSize (380, 382);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getNumEntries() == (int) std::size (links); }, 20000));

    for (int i = 0; i < page.getNumEntries(); ++i)
    {
        SCOPED_TRACE (links[i]);
        showMessageWindow ("before");
        page.getEntry (i)->buttonClicked (&page.getEntry (i)->getActionButton());
        EXPECT_EQ (getLastMessageWindowText(), "Cannot open this link");
    }

    pumpMessages (300);
    EXPECT_TRUE (launched (0).isEmpty());
    EXPECT_TRUE (fake.requestsTo ("media/pack.zip").empty());
}

TEST_F (NewsPage, ManyNewsKeepTheEditorAnsweringAndOnlyThoseNearTheViewAreMadeThroughOneClient)
{
    // Far more news than a page shows: an ordinary reply of 400, and valid
    // JSON of 3,000 just under the reply cap, which the page cuts. Five
    // pictures, each a real one, shared by the entries.
    struct Shape { int sent; bool atTheCap; int kept; };
    const Shape shapes[] = { { 400, false, 400 }, { 3000, true, ReplyBounds::newsEntries } };

    constexpr int pictures = 5;
    const auto media = fake.baseUrl().toStdString() + "media/";
    for (int i = 0; i < pictures; ++i)
    {
        juce::Image image (juce::Image::RGB, 40, 40, true);
        image.clear (image.getBounds(), juce::Colours::green);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        fake.script ("media/n" + std::to_string (i) + ".png", FakeService::Reply::file (std::string (static_cast<const char*> (png.getData()), png.getDataSize())));
    }

    const auto pictureRequests = [&]
    {
        size_t n = 0;
        for (int i = 0; i < pictures; ++i)
            n += fake.requestsTo ("media/n" + std::to_string (i) + ".png").size();
        return n;
    };

    for (const auto& shape : shapes)
    {
        SCOPED_TRACE (shape.sent);
        for (int i = 0; i < pictures; ++i)
            API_Adaptor::getLocalFileFor (juce::URL (media + "n" + std::to_string (i) + ".png")).deleteFile();

        const auto entry = [&] (int i)
        {
            return R"({"headline": "News )" + std::to_string (i) + R"(", "body": "B", "news_image": ")" + media + "n"
                   + std::to_string (i % pictures) + R"(.png")";
        };
        // The reply at the cap is stored as the client's worker stores it:
        // its transfer alone can outlast the client's deadline on a loaded
        // machine under the sanitizers. The service then sends no news.
        std::string json = "[";
        if (shape.atTheCap)
            json = jsonAtTheCap ("[", shape.sent, entry, "]");
        else
            for (int i = 0; i < shape.sent; ++i)
                json += entry (i) + (i + 1 < shape.sent ? "}," : "}]");
        fake.script ("marketing/get_news/", FakeService::Reply::json (shape.atTheCap ? "[]" : json));

        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const auto before = filesOutside (home, userSupportFolder);
        const auto requestsBefore = pictureRequests();
        showMessageWindow ("before");
        const auto idle = PostedMessageProbe::longestWaitWhileIdleMs();
        PostedMessageProbe probe;
        double longest = 0.0;
        int messagesRun = 0;

        {
            // As the account window shows it: in a viewport of the page's width.
            juce::Viewport viewport;
            viewport.setBounds (0, 0, 380, 382);
            NewsList page;
            page.setSize (380, 382);
            viewport.setViewedComponent (&page, false);

            if (shape.atTheCap)
            {
                ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getClient().getNumResults() > 0; }, 20000));
                ASSERT_TRUE (storeAsTheWorkerDoes (page.getClient(), API_Adaptor::endpoint (NewsList::newsEndpoint).withParameter ("OS", "Windows"), json));
            }

            ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getNumEntries() > 0; }, 60000));
            EXPECT_EQ (page.getNumEntries(), shape.kept);
            EXPECT_EQ (getLastMessageWindowText(), shape.kept < shape.sent ? ReplyBounds::cutNotice ("news", shape.kept, shape.sent)
                                                                            : juce::String ("before"));
            EXPECT_EQ (page.getHeight(), 2 + 152 * (shape.kept - 1) + 150 + 4);

            // What is in view, and as much again below it; the pictures come
            // through the page's one client.
            const auto made = page.getNumBuiltEntries();
            EXPECT_GE (made, 3);
            EXPECT_LE (made, 6);
            ASSERT_NE (page.getEntry (0), nullptr);
            EXPECT_EQ (page.getEntry (shape.kept - 1), nullptr);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getEntry (0)->getPicture().getImage().isValid(); }, 20000));

            // Scrolled to the end, the last entries are made; those passed over are not.
            viewport.setViewPosition (0, page.getHeight());
            ASSERT_NE (page.getEntry (shape.kept - 1), nullptr);
            EXPECT_EQ (page.getEntry (shape.kept / 2), nullptr);
            EXPECT_EQ (page.getEntry (shape.kept - 1)->getBounds().getY(), 2 + 152 * (shape.kept - 1));
            ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getEntry (shape.kept - 1)->getPicture().getImage().isValid(); }, 20000));

            // Until the client has let the reply go, and a little longer.
            pumpMessages (6000);
            EXPECT_LE (page.getNumBuiltEntries(), 12);

            // Read before the snapshots, which hold the message thread themselves.
            longest = probe.longestWaitMs();
            messagesRun = probe.messagesRun();
            saveSnapshot (renderComponent (viewport), "news_page_many_end_" + juce::String (shape.sent));
            viewport.setViewPosition (0, 0);
            saveSnapshot (renderComponent (viewport), "news_page_many_top_" + juce::String (shape.sent));
        }

        EXPECT_LE (pictureRequests() - requestsBefore, (size_t) pictures) << "each picture is fetched once";
        EXPECT_GT (messagesRun, 100);
        EXPECT_LT (longest, PostedMessageProbe::answerBoundMs + idle) << "idle: " << idle;
        EXPECT_EQ (filesOutside (home, userSupportFolder), before);
    }
}

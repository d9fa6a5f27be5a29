/*
 * Checks the toasts, short messages that appear, shrink, fade and then go away by themselves. A
 * toast starts without a native window, gets a hidden one, is shown at a later tick and fades by
 * its timer. At the end it is deleted or, while a WindowKeeper lives, kept hidden as the spare for
 * the next toast. All of this runs on the message thread, so the tests pump messages to move it
 * along and hold toasts by SafePointer, which turns null when one deletes itself. Windows on the
 * desktop are counted before and after to find any left behind.
 */
#include "editor/DisplayWindow.h"
#include "editor/MessageWindow.h"
#include "platform/RealtimeThread.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"
#include "support/TestProcessor.h"
#include "support/WindowShapeProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace
{
    // Looks through the top-level windows only, so a toast that is still a child of a form, or has
    // no window yet, is not found. The spare is found too, although it is hidden.
    DisplayWindow* toastOnDesktop()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* toast = dynamic_cast<DisplayWindow*> (desktop.getComponent (i)))
                return toast;

        return nullptr;
    }

    /** Toasts go on the test display while it lives. */
    struct ShownMessageWindows
    {
        // The switch is global to the process. Resetting it in the destructor also covers a test
        // that returns early from a failed assertion.
        ShownMessageWindows()  { setMessageWindowsShown (true); }
        ~ShownMessageWindows() { setMessageWindowsShown (false); }
    };

    /** What a test of toasts on the display holds while it runs. */
    struct OnTheTestDisplay
    {
        // The order of the members matters: they are destroyed from the last to the first, so
        // toasts are switched off before the skin goes, and the display is released last.
        const DesktopInput displayHeld; // the toasts go on the shared test display
        ScopedDefaultSkin skin;
        ShownMessageWindows shown;
    };

    /** A product whose audio hook asks for a toast, as careless code might. */
    struct ToastingProcessor : TestProcessor
    {
        // The inner braces end the probe before the base class runs, so that only allocations made
        // by the toast request are counted.
        void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            {
                const RealtimeProbe probe;
                showMessageWindow (text);
                allocations = probe.allocations();
            }
            TestProcessor::processAudio (buffer, midi);
        }

        // Built along with the processor, on the thread that creates it. A string made in the
        // audio hook would allocate and spoil the count.
        const juce::String text { "from the audio thread" };
        // Stays at -1 until the hook has run, so a result of 0 also proves that it was reached.
        std::atomic<long> allocations { -1 };
    };
}

TEST (Toasts, AreSizedByTheirTextInCharactersAndCentredOnTheMainDisplay)
{
    ScopedDefaultSkin skin;

    // The width is 15 per character plus 80: ten characters give 230, none gives 80. The last text
    // has 3 characters in 5 bytes, so counting bytes would give 155 and not 125.
    struct Case { const char* text; int width; } cases[] = {
        { "0123456789", 230 },
        { "", 80 },
        { "\xc3\xa9t\xc3\xa9", 125 }, // "été": two-byte characters count once
    };

    for (const auto& k : cases)
    {
        // Made and deleted without pumping messages in between, so its timer never gets to put it
        // on the desktop.
        auto* toast = new DisplayWindow (juce::String::fromUTF8 (k.text));
        EXPECT_EQ (toast->getWidth(), k.width) << k.text;
        EXPECT_EQ (toast->getHeight(), 60);
        EXPECT_FALSE (toast->isOnDesktop()) << "only from the first tick on";
        // Both start as true, so the check fails unless the toast turns off clicks for itself and
        // for its children.
        bool self = true, children = true;
        toast->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
        if (hasDisplay())
        {
            EXPECT_EQ (toast->getBounds().getCentre(),
                       juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre());
        }

        if (k.width == 230)
            saveSnapshot (renderComponent (*toast), "toast");
        delete toast;
    }
}

TEST (Toasts, OneShownFromAWorkerThreadShrinksFadesAndIsGoneAfterTwoSeconds)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs the test display";

    // Declared before any toast is made, so toasts are enabled and the skin is in place for the
    // whole fade.
    const OnTheTestDisplay display;

    // Taken before the toast exists: however late this thread sees it, the
    // time to its end is never shorter than its fade.
    const auto appeared = juce::Time::getMillisecondCounter();
    std::thread worker ([] { showMessageWindow ("Preset saved"); });
    ASSERT_TRUE (pumpMessagesUntil ([] { return toastOnDesktop() != nullptr; }, 20000));
    // Joined only after messages have been pumped. Waiting here first would block the message
    // thread, which has to create the toast.
    worker.join();

    juce::Component::SafePointer<DisplayWindow> toast (toastOnDesktop());
    EXPECT_EQ (toast->getText(), "Preset saved");
    const auto start = toast->getBounds();
    // "Preset saved" has 12 characters, which gives a width of 260.
    EXPECT_EQ (start.getWidth(), 15 * 12 + 80);

    pumpMessages (1000);
    ASSERT_NE (toast, nullptr) << "still fading after one second";
    // The box is relative to the toast's window, so the screen position is added to compare it
    // with the starting bounds.
    const auto box = toast->getBoxBounds() + toast->getScreenPosition();
    EXPECT_LT (box.getWidth(), start.getWidth());
    EXPECT_LT (box.getHeight(), start.getHeight());
    // One pixel is allowed because halving whole-number sizes can move the centre.
    EXPECT_LE (box.getCentre().getDistanceFrom (start.getCentre()), 1) << "shrinks about its centre";
    EXPECT_LT (toast->getAlpha(), 1.0f);

    // Its colours turn with its own timer, which a busy machine may call late.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return toast == nullptr || toast->getTicks() > 10.0f; }, 3000));
    ASSERT_NE (toast, nullptr) << "still fading after eleven ticks";
    EXPECT_GT (toast->getTicks(), 10.0f);
    saveSnapshot (renderComponent (*toast), "toast-fading");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return toast == nullptr; }, 20000));
    // Unsigned subtraction stays right even if the millisecond counter wraps during the fade. The
    // 60 ms allow for the grain of timer and clock.
    EXPECT_GE (juce::Time::getMillisecondCounter() - appeared, (juce::uint32) DisplayWindow::fadeMs - 60);
}

// Moving or resizing a window costs JUCE several round trips to the window
// system for each event that comes back: the fade keeps its window as it is
// and clips it to the box instead, so that the toast looks as before with
// or without a compositor.
TEST (Toasts, FadeInsideTheirWindowClippedToTheShrinkingBox)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs the test display";

    const OnTheTestDisplay display;

    juce::Component::SafePointer<DisplayWindow> toast (DisplayWindow::show ("New Presets Installed"));
    // A toast that dies early ends the wait as well, and the next assertion then reports it at
    // once instead of after the full timeout.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return toast == nullptr || (toast->isVisible() && toast->isOnDesktop()); }, 20000));
    ASSERT_NE (toast, nullptr);
    // The component's bounds and those of the native window are both kept, as either could move
    // without the other.
    const auto window = toast->getScreenBounds();
    const auto peerBounds = toast->getPeer()->getBounds();

    // Looked at between messages, to the end of the fade.
    int looks = 0, shrinks = 0, wrongClips = 0;
    // Each look is compared with the one before, so a box that grows or an opacity that rises for
    // just one step is caught as well.
    auto lastBox = toast->getBoxBounds();
    float lastAlpha = toast->getAlpha();
    bool moved = false, grew = false, brightened = false, offCentre = false;
    for (;;)
    {
        pumpMessages (5);
        // Stops at 30 ticks, normally with the toast still alive, so that its late state can be
        // checked after the loop.
        if (toast == nullptr || ! toast->isVisible() || toast->getTicks() >= 30.0f)
            break;

        ++looks;
        const auto box = toast->getBoxBounds();
        moved |= toast->getScreenBounds() != window || toast->getPeer()->getBounds() != peerBounds;
        grew |= box.getWidth() > lastBox.getWidth() || box.getHeight() > lastBox.getHeight();
        brightened |= toast->getAlpha() > lastAlpha;
        // The box is given in the window's own coordinates, so its centre is compared with that of
        // the local bounds.
        offCentre |= box.getCentre().getDistanceFrom (toast->getLocalBounds().getCentre()) > 1;
        shrinks += box != lastBox ? 1 : 0;
        // Asks the window system for the shape it really shows, which must match the box at every
        // look and not just at the end.
        wrongClips += windowShapeOf (*toast).getBounds() != box ? 1 : 0;
        lastBox = box;
        lastAlpha = toast->getAlpha();
    }

    // The flags below would also stay false if the toast had hardly been seen. These minimum
    // counts make sure that there was a fade to watch.
    EXPECT_GT (looks, 20);
    EXPECT_GT (shrinks, 10);
    EXPECT_FALSE (moved) << "the window keeps its place and size";
    EXPECT_FALSE (grew);
    EXPECT_FALSE (brightened) << "the window's opacity follows the box";
    EXPECT_FALSE (offCentre);
    EXPECT_EQ (wrongClips, 0) << "the window shows the box alone";
    if (toast != nullptr)
    {
        // The text has 21 characters, so the window is 395 wide and the box must by now be under
        // 355.
        EXPECT_LT (toast->getBoxBounds().getWidth(), window.getWidth() * 9 / 10);
        EXPECT_LT (toast->getAlpha(), 0.75f);
        saveSnapshot (renderComponent (*toast), "toast-fading-clipped");
        // Deleted in mid-fade, so that it is not still on the display when the next test begins.
        delete toast.getComponent();
    }
}

TEST (Toasts, MakeTheirWindowUnmappedAndShowItAtALaterTickWhereTheyStood)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs the test display";

    const OnTheTestDisplay display;

    // A form in a window of its own, for a toast shown over it.
    juce::Component form;
    form.setBounds (200, 150, 400, 300);
    form.addToDesktop (0);
    form.setVisible (true);

    // Both ways of starting are covered: a toast standing alone and one placed over a form.
    for (const bool overTheForm : { false, true })
    {
        SCOPED_TRACE (overTheForm ? "over a form" : "alone");

        juce::Component::SafePointer<DisplayWindow> toast;
        if (overTheForm)
        {
            // The toast first becomes a child of the form and is picked up there. If the first
            // child is something else, the cast gives null and the assertion below fails.
            showMessageWindowAt (form, "Install Failed");
            toast = dynamic_cast<DisplayWindow*> (form.getChildComponent (0));
        }
        else
        {
            toast = new DisplayWindow ("New Presets Installed");
        }

        ASSERT_NE (toast, nullptr);
        // Screen coordinates are used because the toast changes its parent: inside the form its
        // bounds are relative to the form, on the desktop they are not.
        const auto onScreen = toast->getScreenBounds();

        // Looked at between messages: making the native window and showing it
        // (which brings its first paint) never fall in one.
        bool madeAndShownAtOnce = false, wasOnDesktop = false;
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            if (toast == nullptr)
                return true;

            // True only if the previous look found no window and this one finds it already
            // visible, which means that both happened in one message. The old state must therefore
            // be read before the next line updates it.
            madeAndShownAtOnce |= ! wasOnDesktop && toast->isOnDesktop() && toast->isVisible();
            wasOnDesktop = toast->isOnDesktop();
            return wasOnDesktop && toast->isVisible();
        }, 20000));

        ASSERT_NE (toast, nullptr);
        EXPECT_FALSE (madeAndShownAtOnce);
        // On its way to the desktop the toast has to leave the form it was added to.
        EXPECT_EQ (toast->getParentComponent(), nullptr);
        EXPECT_EQ (toast->getScreenBounds(), onScreen) << "where it stood";
        EXPECT_EQ (toast->getTicks(), 0.0f) << "shown before its fade has begun";
        EXPECT_FALSE (toast->hasKeyboardFocus (true));

        // Waits for the first shrinking, which shows that the fade starts once the window is
        // visible.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return toast == nullptr || toast->getBoxBounds().getWidth() < onScreen.getWidth(); }, 20000));
        EXPECT_NE (toast, nullptr) << "it shrinks once shown";
        delete toast.getComponent();
    }

    form.removeFromDesktop();
}

TEST (Toasts, DeletedAtAnyStepOfReachingTheDisplayLeaveNothingBehind)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs the test display";

    const OnTheTestDisplay display;

    // A plug-in removed from its host deletes the toasts still alive.
    struct Case { const char* when; std::function<bool (const DisplayWindow&)> reached; } cases[] = {
        { "before its first tick",               [] (const DisplayWindow&) { return true; } },
        { "with its window made but not shown",  [] (const DisplayWindow& t) { return t.isOnDesktop() && ! t.isVisible(); } },
        { "while it fades",                      [] (const DisplayWindow& t) { return t.isOnDesktop() && t.isVisible() && t.getTicks() >= 1.0f; } },
    };

    // The total of desktop windows also reveals a leftover that is not a toast.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    for (const auto& k : cases)
    {
        // Created directly, so the test owns it and may delete it at whatever step the case names.
        juce::Component::SafePointer<DisplayWindow> toast (new DisplayWindow ("Preset saved"));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return toast == nullptr || k.reached (*toast); }, 20000)) << k.when;
        ASSERT_NE (toast, nullptr) << k.when;

        delete toast.getComponent();
        // Three tick lengths give a timer call or message that is still pending the time to
        // arrive. If one outlived the toast, it would show up here.
        pumpMessages (3 * DisplayWindow::tickMs);
        EXPECT_EQ (toastOnDesktop(), nullptr) << k.when;
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << k.when;
    }
}

TEST (Toasts, FromTheAudioThreadNothingIsShownLockedOrAllocated)
{
    // Held although no toast is expected, so that a failure could not disturb a test running
    // beside this one.
    const DesktopInput displayHeld; // a toast, if one were shown, would go on the shared test display
    ScopedDefaultSkin skin;
    showMessageWindow ("before"); // kept as the last text, not shown
    ShownMessageWindows shown;

    ToastingProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The block runs on a thread of its own while this one waits in join, so nothing is pumped
    // until the call is over.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    });
    audio.join();

    EXPECT_EQ (processor.allocations.load(), 0);
    // A toast that had been posted to the message thread would appear during this time.
    pumpMessages (150);
    EXPECT_EQ (toastOnDesktop(), nullptr);
    // The request is dropped completely: not even its text is recorded as the last one.
    EXPECT_EQ (getLastMessageWindowText(), "before");

    // The mark ends with the scope.
    EXPECT_FALSE (isRealtimeThread());
    {
        // The mark applies while the object lives and is gone right after the block, so later
        // calls on this thread count as ordinary ones again.
        const ScopedRealtimeThread mark;
        EXPECT_TRUE (isRealtimeThread());
    }
    EXPECT_FALSE (isRealtimeThread());
}

namespace
{
    // Uses the user area, which leaves out task bars and docks, as that is where toasts are
    // centred.
    juce::Point<int> mainDisplayCentre()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    }

    /** A toast shown and faded while an editor is open: its window waits as the spare. */
    DisplayWindow* spareLeftByAToast()
    {
        // Needs a live WindowKeeper. Without one the faded toast leaves no spare, the wait runs
        // into its timeout and the result is null, so callers assert on it.
        showMessageWindow ("Preset saved");
        pumpMessagesUntil ([] { return DisplayWindow::getSpare() != nullptr; }, 20000);
        return DisplayWindow::getSpare();
    }
}

TEST (Toasts, WhileAnEditorIsOpenFadedToastsLeaveOneHiddenWindowThatTheNextReuses)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs the test display";

    const OnTheTestDisplay display;
    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();

    juce::Component form;
    form.setBounds (200, 150, 400, 300);
    form.addToDesktop (0);
    form.setVisible (true);

    {
        // Stands for an open editor. The block's end destroys it, and the spare must go at that
        // moment.
        const DisplayWindow::WindowKeeper editorOpen;

        // The first toast makes its window, and leaves it hidden once faded.
        juce::Component::SafePointer<DisplayWindow> spare (spareLeftByAToast());
        ASSERT_NE (spare, nullptr);
        EXPECT_TRUE (spare->isOnDesktop());
        EXPECT_FALSE (spare->isVisible());
        // The native handle identifies the window itself. Comparing it later shows that the window
        // was reused, not just the component.
        const auto window = spare->getPeer()->getNativeHandle();
        // The two additional windows are the form and the hidden spare.
        EXPECT_EQ (desktop.getNumComponents(), windowsBefore + 2);

        struct Case { const char* text; bool overTheForm; juce::Point<int> centre; } cases[] = {
            { "Preset saved",          false, mainDisplayCentre() },
            { "New Presets Installed", false, mainDisplayCentre() },
            { "Install Failed",        true,  form.getScreenBounds().getCentre() },
        };

        for (const auto& k : cases)
        {
            SCOPED_TRACE (k.text);
            if (k.overTheForm)
                showMessageWindowAt (form, k.text);
            else
                showMessageWindow (k.text);

            // The spare is claimed within the call itself, before any message is pumped, so a
            // second toast could not take the same window.
            EXPECT_EQ (DisplayWindow::getSpare(), nullptr) << "taken by the toast";
            ASSERT_TRUE (pumpMessagesUntil ([&] { return spare == nullptr || spare->isVisible(); }, 5000));
            ASSERT_NE (spare, nullptr);
            EXPECT_EQ (toastOnDesktop(), spare.getComponent());
            EXPECT_EQ (spare->getPeer()->getNativeHandle(), window) << "the same native window";
            // A reused toast goes straight to its place on the desktop and never becomes a child
            // of the form, unlike a new one.
            EXPECT_EQ (form.getNumChildComponents(), 0);

            // Shown as a new toast is: full size, opaque, where it belongs, before its fade.
            EXPECT_EQ (spare->getText(), k.text);
            // The window still had the size of the last text, so it must be resized and moved
            // before it is shown. From "Preset saved" to "New Presets Installed" the width goes
            // from 260 to 395.
            EXPECT_EQ (spare->getScreenBounds(), DisplayWindow::sizeFor (k.text).withCentre (k.centre));
            EXPECT_EQ (spare->getAlpha(), 1.0f);
            EXPECT_EQ (spare->getTicks(), 0.0f);
            EXPECT_FALSE (spare->hasKeyboardFocus (true));
            EXPECT_EQ (spare->getBoxBounds(), spare->getLocalBounds());
            EXPECT_EQ (windowShapeOf (*spare).getBounds(), spare->getLocalBounds()) << "no longer clipped to the last toast's box";

            ASSERT_TRUE (pumpMessagesUntil ([&] { return spare == nullptr || spare->getBoxBounds().getWidth() < DisplayWindow::sizeFor (k.text).getWidth(); }, 5000));
            // The toast passes through its whole fade again and returns as the spare, ready for
            // the next case.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return spare == nullptr || DisplayWindow::getSpare() != nullptr; }, 20000));
            ASSERT_NE (spare, nullptr) << "kept for the next toast";
            EXPECT_FALSE (spare->isVisible()) << "gone from sight";
            EXPECT_EQ (desktop.getNumComponents(), windowsBefore + 2);
        }
    }

    EXPECT_EQ (DisplayWindow::getSpare(), nullptr) << "the last editor took it along";
    // Only the form is left over the starting count.
    EXPECT_EQ (desktop.getNumComponents(), windowsBefore + 1);
    form.removeFromDesktop();
}

TEST (Toasts, ToastsThatOverlapOrOutliveTheEditorKeepAtMostOneWindow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs the test display";

    const OnTheTestDisplay display;
    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();

    // The last column is the number of windows left once the toasts have faded: one spare if the
    // editor is still open, none if it closed in the meantime.
    struct Case { const char* when; int toasts; bool editorClosesMidFade; int windowsAfter; } cases[] = {
        { "two at once",                          2, false, 1 },
        { "the editor closed while a toast fades", 1, true,  0 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.when);
        // Held by pointer so that a case can close the editor in the middle of a fade.
        auto editorOpen = std::make_unique<DisplayWindow::WindowKeeper>();
        // Each case begins with a spare in place. The first toast takes it, and a second one at
        // the same time has to make its own window.
        ASSERT_NE (spareLeftByAToast(), nullptr);

        juce::Array<juce::Component::SafePointer<DisplayWindow>> toasts;
        for (int i = 0; i < k.toasts; ++i)
            toasts.add (DisplayWindow::show ("Toast " + juce::String (i)));

        // One tick means that the fade has begun, so closing the editor now meets a toast that is
        // using the former spare.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return toasts.getFirst() == nullptr || toasts.getFirst()->getTicks() >= 1.0f; }, 5000));
        if (k.editorClosesMidFade)
            editorOpen.reset();

        // A toast counts as finished when it is deleted or has become the spare. With two at once
        // only one can be kept, so the other has to delete itself.
        const auto allGone = [&]
        {
            for (auto& t : toasts)
                if (t != nullptr && t != DisplayWindow::getSpare())
                    return false;
            return true;
        };

        ASSERT_TRUE (pumpMessagesUntil (allGone, 20000));
        pumpMessages (3 * DisplayWindow::tickMs);
        EXPECT_EQ (desktop.getNumComponents(), windowsBefore + k.windowsAfter);
        EXPECT_EQ (DisplayWindow::getSpare() != nullptr, k.windowsAfter == 1);

        // Does nothing if the case has already closed the editor. Otherwise it takes the remaining
        // spare along, which brings the count back to the start.
        editorOpen.reset();
        EXPECT_EQ (desktop.getNumComponents(), windowsBefore);
    }
}

// A host may delete its editor on a thread of its own, with the message
// thread locked (JUCE's way) or, carelessly, without.
TEST (Toasts, AnEditorDeletedOnAHostThreadTakesTheSpareAlongOnlyWithTheMessageThreadHeld)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs the test display";

    const OnTheTestDisplay display;
    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();

    for (const bool locked : { true, false })
    {
        SCOPED_TRACE (locked ? "message thread locked" : "not locked");
        auto editorOpen = std::make_unique<DisplayWindow::WindowKeeper>();
        ASSERT_NE (spareLeftByAToast(), nullptr);

        // Atomic because the host thread writes them while this thread reads them as it pumps.
        std::atomic<bool> deleted { false }, spareGoneThere { false };
        std::thread host ([&]
        {
            if (locked)
            {
                // The lock is granted only while the message thread handles messages. It stays
                // held for the next two lines, so the spare is both removed and looked at without
                // the message thread running.
                const juce::MessageManagerLock mml;
                editorOpen.reset();
                spareGoneThere = DisplayWindow::getSpare() == nullptr;
            }
            else
            {
                // The spare is not looked at here, as without the lock the message thread could be
                // changing it. The flag keeps its false.
                editorOpen.reset();
            }
            deleted = true;
        });

        // Pumping has to come before the join: if this thread only waited, the host thread would
        // never get its lock and both would hang.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return deleted.load(); }, 5000));
        host.join();
        EXPECT_EQ (spareGoneThere.load(), locked);

        // In the unlocked case the spare goes only now, when the message thread gets to it. With
        // the lock it is already gone and the wait ends at once.
        ASSERT_TRUE (pumpMessagesUntil ([] { return DisplayWindow::getSpare() == nullptr; }, 5000));
        EXPECT_EQ (desktop.getNumComponents(), windowsBefore);
    }
}

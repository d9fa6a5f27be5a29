#include "editor/DisplayWindow.h"
#include "editor/MessageWindow.h"
#include "platform/RealtimeThread.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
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
        ShownMessageWindows()  { setMessageWindowsShown (true); }
        ~ShownMessageWindows() { setMessageWindowsShown (false); }
    };

    /** What a test of toasts on the display holds while it runs. */
    struct OnTheTestDisplay
    {
        const DesktopInput displayHeld; // the toasts go on the shared test display
        ScopedDefaultSkin skin;
        ShownMessageWindows shown;
    };

    /** A product whose audio hook asks for a toast, as careless code might. */
    struct ToastingProcessor : TestProcessor
    {
        void processAudio (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            {
                const RealtimeProbe probe;
                showMessageWindow (text);
                allocations = probe.allocations();
            }
            TestProcessor::processAudio (buffer, midi);
        }

        const juce::String text { "from the audio thread" };
        std::atomic<long> allocations { -1 };
    };
}

TEST (Toasts, AreSizedByTheirTextInCharactersAndCentredOnTheMainDisplay)
{
    ScopedDefaultSkin skin;

    struct Case { const char* text; int width; } cases[] = {
        { "0123456789", 230 },
        { "", 80 },
        { "\xc3\xa9t\xc3\xa9", 125 }, // "été": two-byte characters count once
    };

    for (const auto& k : cases)
    {
        auto* toast = new DisplayWindow (juce::String::fromUTF8 (k.text));
        EXPECT_EQ (toast->getWidth(), k.width) << k.text;
        EXPECT_EQ (toast->getHeight(), 60);
        EXPECT_FALSE (toast->isOnDesktop()) << "only from the first tick on";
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

    const OnTheTestDisplay display;

    // Taken before the toast exists: however late this thread sees it, the
    // time to its end is never shorter than its fade.
    const auto appeared = juce::Time::getMillisecondCounter();
    std::thread worker ([] { showMessageWindow ("Preset saved"); });
    ASSERT_TRUE (pumpMessagesUntil ([] { return toastOnDesktop() != nullptr; }, 20000));
    worker.join();

    juce::Component::SafePointer<DisplayWindow> toast (toastOnDesktop());
    EXPECT_EQ (toast->getText(), "Preset saved");
    const auto start = toast->getBounds();
    EXPECT_EQ (start.getWidth(), 15 * 12 + 80);

    pumpMessages (1000);
    ASSERT_NE (toast, nullptr) << "still fading after one second";
    EXPECT_LT (toast->getWidth(), start.getWidth());
    EXPECT_LT (toast->getHeight(), start.getHeight());
    EXPECT_LE (toast->getBounds().getCentre().getDistanceFrom (start.getCentre()), 1) << "shrinks about its centre";
    EXPECT_LT (toast->getAlpha(), 1.0f);

    // Its colours turn with its own timer, which a busy machine may call late.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return toast == nullptr || toast->getTicks() > 10.0f; }, 3000));
    ASSERT_NE (toast, nullptr) << "still fading after eleven ticks";
    EXPECT_GT (toast->getTicks(), 10.0f);
    saveSnapshot (renderComponent (*toast), "toast-fading");

    ASSERT_TRUE (pumpMessagesUntil ([&] { return toast == nullptr; }, 20000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - appeared, (juce::uint32) DisplayWindow::fadeMs - 60);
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

    for (const bool overTheForm : { false, true })
    {
        SCOPED_TRACE (overTheForm ? "over a form" : "alone");

        juce::Component::SafePointer<DisplayWindow> toast;
        if (overTheForm)
        {
            showMessageWindowAt (form, "Install Failed");
            toast = dynamic_cast<DisplayWindow*> (form.getChildComponent (0));
        }
        else
        {
            toast = new DisplayWindow ("New Presets Installed");
        }

        ASSERT_NE (toast, nullptr);
        const auto onScreen = toast->getScreenBounds();

        // Looked at between messages: making the native window and showing it
        // (which brings its first paint) never fall in one.
        bool madeAndShownAtOnce = false, wasOnDesktop = false;
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            if (toast == nullptr)
                return true;

            madeAndShownAtOnce |= ! wasOnDesktop && toast->isOnDesktop() && toast->isVisible();
            wasOnDesktop = toast->isOnDesktop();
            return wasOnDesktop && toast->isVisible();
        }, 20000));

        ASSERT_NE (toast, nullptr);
        EXPECT_FALSE (madeAndShownAtOnce);
        EXPECT_EQ (toast->getParentComponent(), nullptr);
        EXPECT_EQ (toast->getScreenBounds(), onScreen) << "where it stood";
        EXPECT_EQ (toast->getTicks(), 0.0f) << "shown before its fade has begun";
        EXPECT_FALSE (toast->hasKeyboardFocus (true));

        ASSERT_TRUE (pumpMessagesUntil ([&] { return toast == nullptr || toast->getWidth() < onScreen.getWidth(); }, 20000));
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

    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    for (const auto& k : cases)
    {
        juce::Component::SafePointer<DisplayWindow> toast (new DisplayWindow ("Preset saved"));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return toast == nullptr || k.reached (*toast); }, 20000)) << k.when;
        ASSERT_NE (toast, nullptr) << k.when;

        delete toast.getComponent();
        pumpMessages (3 * DisplayWindow::tickMs);
        EXPECT_EQ (toastOnDesktop(), nullptr) << k.when;
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << k.when;
    }
}

TEST (Toasts, FromTheAudioThreadNothingIsShownLockedOrAllocated)
{
    const DesktopInput displayHeld; // a toast, if one were shown, would go on the shared test display
    ScopedDefaultSkin skin;
    showMessageWindow ("before"); // kept as the last text, not shown
    ShownMessageWindows shown;

    ToastingProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    });
    audio.join();

    EXPECT_EQ (processor.allocations.load(), 0);
    pumpMessages (150);
    EXPECT_EQ (toastOnDesktop(), nullptr);
    EXPECT_EQ (getLastMessageWindowText(), "before");

    // The mark ends with the scope.
    EXPECT_FALSE (isRealtimeThread());
    {
        const ScopedRealtimeThread mark;
        EXPECT_TRUE (isRealtimeThread());
    }
    EXPECT_FALSE (isRealtimeThread());
}

#include "editor/DisplayWindow.h"
#include "editor/MessageWindow.h"
#include "platform/RealtimeThread.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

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

    const DesktopInput displayHeld; // the toast goes on the shared test display
    ScopedDefaultSkin skin;
    ShownMessageWindows shown;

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

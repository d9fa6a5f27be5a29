#include <gtest/gtest.h>

#include "editor/MessageWindow.h"
#include "support/DesktopLock.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** JUCE's debug assertions are written to the logger: here they fail the
        test that triggered them. */
    class AssertionsFailTests : public juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            std::cerr << message << std::endl;
            if (message.contains ("JUCE Assertion failure"))
                ADD_FAILURE() << message;
        }
    };

    /** One JUCE GUI initialisation for the whole test process; the main thread
        is the message thread. */
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            juce::Logger::setCurrentLogger (&logger);
            juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

            // Test processes share the display: none may take the keyboard
            // focus while another one types or has a menu open.
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
                guardFocusChangesWithTheDesktopLock();
        }

        void TearDown() override
        {
            juce.reset();
            juce::Logger::setCurrentLogger (nullptr);
        }

    private:
        AssertionsFailTests logger;
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
    };
}

int main (int argc, char** argv)
{
    // This runner is no JUCE application and has no X error handling: desktop
    // windows of its own would end it on the first X error.
    setMessageWindowsShown (false);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}

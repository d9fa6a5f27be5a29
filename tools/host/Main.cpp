// fendril-host: loads a .vst3 bundle as a host does.
//
//   fendril-host info <bundle>                      prints identity and buses
//   fendril-host editor <bundle> <seconds> [xid-file] opens the editor in a window
//   fendril-host play <bundle> [blocks]             prepares, plays, reads and sets the state
//                                                    without an editor, then runs the message
//                                                    loop for half a second
//   fendril-host session <bundle> <folder>          opens the editor and writes its window id to
//                                                    <folder>/window; once <folder>/close appears it
//                                                    closes the editor, then releases the plug-in on
//                                                    this thread (no longer the plug-in's message
//                                                    thread), writes <folder>/released and quits
//                                                    when <folder>/quit appears

#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace
{
    class EditorWindow : public juce::DocumentWindow
    {
    public:
        explicit EditorWindow (juce::AudioProcessorEditor* editor)
            : juce::DocumentWindow ("fendril-host", juce::Colours::black, 0, true)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (editor, true);
            setTopLeftPosition (0, 0);
            setVisible (true);
        }
    };

    /** Runs a step once a file appears in the session folder. */
    class FileWatch : private juce::Timer
    {
    public:
        FileWatch (juce::File f, std::function<void()> step) : file (std::move (f)), action (std::move (step))
        {
            startTimer (pollMs);
        }

    private:
        static constexpr int pollMs = 50;
        juce::File file;
        std::function<void()> action;

        void timerCallback() override
        {
            if (! file.exists())
                return;
            stopTimer();
            action();
        }
    };

    class HostApplication : public juce::JUCEApplicationBase
    {
    public:
        const juce::String getApplicationName() override    { return "fendril-host"; }
        const juce::String getApplicationVersion() override { return "1.0"; }
        bool moreThanOneInstanceAllowed() override           { return true; }
        void anotherInstanceStarted (const juce::String&) override {}
        void suspended() override {}
        void resumed() override {}
        void systemRequestedQuit() override { quit(); }
        void unhandledException (const std::exception*, const juce::String&, int) override {}

        void initialise (const juce::String&) override
        {
            const auto args = getCommandLineParameterArray();

            if (args.size() < 2)
                return fail ("usage: fendril-host info|editor|play <bundle> [seconds|blocks] [window-id-file]");

            juce::String error;
            plugin = HostedPlugin::load (juce::File (args[1]), 48000.0, 512, error);

            if (plugin == nullptr)
                return fail ("could not load the plug-in: " + error);

            if (args[0] == "info")
            {
                std::cout << plugin->describe() << std::endl;
                setApplicationReturnValue (0);
                return quit();
            }

            if (args[0] == "play")
            {
                std::cout << plugin->play (args.size() > 2 ? juce::jmax (1, args[2].getIntValue()) : 100) << std::endl;

                // What the plug-in posted (host notifications, its load-save work) runs too.
                juce::Timer::callAfterDelay (500, [this]
                {
                    plugin.reset();
                    setApplicationReturnValue (0);
                    quit();
                });
                return;
            }

            if (args[0] == "editor")
            {
                auto* editor = plugin->get().createEditorIfNeeded();
                if (editor == nullptr)
                    return fail ("the plug-in made no editor");

                window = std::make_unique<EditorWindow> (editor);
                std::cout << "editor " << editor->getWidth() << "x" << editor->getHeight() << std::endl;

                if (args.size() > 3)
                    juce::File (args[3]).replaceWithText (juce::String ((juce::int64) (juce::pointer_sized_int) window->getWindowHandle()));

                const auto seconds = args.size() > 2 ? args[2].getDoubleValue() : 1.0;
                juce::Timer::callAfterDelay ((int) (seconds * 1000.0), [this]
                {
                    window.reset();
                    setApplicationReturnValue (0);
                    quit();
                });
                return;
            }

            if (args[0] == "session" && args.size() > 2)
                return runSession (juce::File (args[2]));

            fail ("unknown command " + args[0]);
        }

        void shutdown() override
        {
            watch.reset();
            window.reset();
            plugin.reset();
        }

        void runSession (const juce::File& folder)
        {
            auto* editor = plugin->get().createEditorIfNeeded();
            if (editor == nullptr)
                return fail ("the plug-in made no editor");

            window = std::make_unique<EditorWindow> (editor);
            std::cout << "editor " << editor->getWidth() << "x" << editor->getHeight() << std::endl;
            folder.getChildFile ("window").replaceWithText (juce::String ((juce::int64) (juce::pointer_sized_int) window->getWindowHandle()));

            watch = std::make_unique<FileWatch> (folder.getChildFile ("close"), [this, folder]
            {
                window.reset();
                std::cout << "editor closed" << std::endl;

                // The plug-in's message loop runs on a thread of its own by now.
                juce::Timer::callAfterDelay (releaseDelayMs, [this, folder]
                {
                    plugin.reset();
                    std::cout << "released" << std::endl;
                    folder.getChildFile ("released").create();

                    watch = std::make_unique<FileWatch> (folder.getChildFile ("quit"), [this]
                    {
                        setApplicationReturnValue (0);
                        quit();
                    });
                });
            });
        }

    private:
        std::unique_ptr<HostedPlugin> plugin;
        std::unique_ptr<EditorWindow> window;
        std::unique_ptr<FileWatch> watch;
        static constexpr int releaseDelayMs = 300;

        void fail (const juce::String& message)
        {
            std::cerr << message << std::endl;
            setApplicationReturnValue (1);
            quit();
        }
    };
}

START_JUCE_APPLICATION (HostApplication)

// fendril-host: loads a .vst3 bundle as a host does.
//
//   fendril-host info <bundle>                      prints identity and buses
//   fendril-host editor <bundle> <seconds> [xid-file] opens the editor in a window
//   fendril-host play <bundle> [blocks]             prepares, plays, reads and sets the state
//                                                    without an editor, then runs the message
//                                                    loop for half a second
//   fendril-host session <bundle> <folder>          opens the editor and writes its window id to
//                                                    <folder>/window, then follows the files that
//                                                    appear in <folder>, each taken away once done:
//                                                      close    closes the editor, writes closed
//                                                      open     opens it again, writes window
//                                                      release  closes the editor if open, then
//                                                               releases the plug-in on this
//                                                               thread (by then no longer the
//                                                               plug-in's message thread) and
//                                                               writes released
//                                                      quit     quits

#include "HostedPlugin.h"
#include "PassEndSteps.h"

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

    /** Polls the session folder for the next command file. */
    class CommandPoll : private juce::Timer
    {
    public:
        explicit CommandPoll (std::function<void()> poll) : action (std::move (poll)) { startTimer (pollMs); }

    private:
        static constexpr int pollMs = 50;
        std::function<void()> action;

        void timerCallback() override { action(); }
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
            poll.reset();
            window.reset();
            passEnd.reset();
            plugin.reset();
        }

        void runSession (const juce::File& sessionFolder)
        {
            folder = sessionFolder;
            passEnd = std::make_unique<PassEndSteps>();
            if (! openEditor())
                return;

            poll = std::make_unique<CommandPoll> ([this] { followCommands(); });
        }

        bool openEditor()
        {
            auto* editor = plugin->get().createEditorIfNeeded();
            if (editor == nullptr)
            {
                fail ("the plug-in made no editor");
                return false;
            }

            window = std::make_unique<EditorWindow> (editor);
            std::cout << "editor " << editor->getWidth() << "x" << editor->getHeight() << std::endl;
            folder.getChildFile ("closed").deleteFile();
            folder.getChildFile ("window").replaceWithText (juce::String ((juce::int64) (juce::pointer_sized_int) window->getWindowHandle()));
            return true;
        }

        /** Closing the editor makes the plug-in take its descriptors off the
            host's run loop: done where no callback of the pass can follow. */
        void closeEditor (std::function<void()> then)
        {
            busy = true;
            passEnd->post ([this, then = std::move (then)]
            {
                window.reset();
                closedAt = juce::Time::getMillisecondCounter();
                std::cout << "editor closed" << std::endl;
                folder.getChildFile ("window").deleteFile();
                folder.getChildFile ("closed").create();
                busy = false;
                then();
            });
        }

        void followCommands()
        {
            if (busy)
                return;

            const auto take = [this] (const char* name)
            {
                const auto file = folder.getChildFile (name);
                return file.exists() && file.deleteFile();
            };

            if (window != nullptr && take ("close"))
                return closeEditor ([] {});

            if (window == nullptr && plugin != nullptr && take ("open"))
            {
                openEditor();
                return;
            }

            if (plugin != nullptr && take ("release"))
            {
                if (window != nullptr)
                    return closeEditor ([this] { release(); });
                return release();
            }

            if (plugin == nullptr && take ("quit"))
            {
                poll.reset();
                setApplicationReturnValue (0);
                quit();
            }
        }

        /** The plug-in's message loop moves to a thread of its own once its
            editor has closed: the plug-in is released after that. */
        void release()
        {
            busy = true;
            const auto sinceClosed = (int) (juce::Time::getMillisecondCounter() - closedAt);
            juce::Timer::callAfterDelay (juce::jmax (1, releaseDelayMs - sinceClosed), [this]
            {
                plugin.reset();
                std::cout << "released" << std::endl;
                folder.getChildFile ("released").create();
                busy = false;
            });
        }

    private:
        std::unique_ptr<HostedPlugin> plugin;
        std::unique_ptr<EditorWindow> window;
        std::unique_ptr<CommandPoll> poll;
        std::unique_ptr<PassEndSteps> passEnd;
        juce::File folder;
        juce::uint32 closedAt = 0;
        bool busy = false;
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

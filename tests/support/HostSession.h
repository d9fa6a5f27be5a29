#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The host tool running the built bundle in a session of its own process
    (`fendril-host session`), as a host runs a plug-in: its editor in a
    top-level window of the host, closed when the test says so, then the
    plug-in released on the host's thread, which by then is not the
    plug-in's message thread. The test drives the editor with real input
    (DesktopInput) and looks at the host's windows through the X server. */
class HostSession
{
public:
    /** Starts the host; call switchOpenGLOff first unless the test is about OpenGL. */
    HostSession();
    ~HostSession();

    /** Writes the user data of the test home with OpenGL switched off, as
        the hosts of tests not about OpenGL read it. */
    static bool switchOpenGLOff();

    /** False when the host did not start or showed no editor in time. */
    bool hasEditor() const noexcept { return window != 0; }

    /** The editor's area on the screen. */
    juce::Rectangle<int> editorBounds() const;

    /** The host's mapped top-level windows other than the editor's, newest last. */
    juce::Array<juce::Rectangle<int>> otherWindows() const;

    /** Waits until otherWindows() satisfies the condition. */
    bool waitForWindows (const std::function<bool (const juce::Array<juce::Rectangle<int>>&)>& condition,
                         int timeoutMs = 20000) const;

    /** What the screen shows in the area (no compositor: what the server holds). */
    static juce::Image capture (juce::Rectangle<int> screenArea);

    /** Closes the editor and opens it again; false unless it is shown again in time. */
    bool reopenEditor (int timeoutMs = 60000);

    /** Closes the editor, then releases the plug-in; true once it is released. */
    bool closeEditorAndRelease (int timeoutMs = 60000);

    /** Lets the host quit (the module unloads) and returns everything it printed. */
    juce::String quit (int timeoutMs = 60000);

    /** Everything the host printed so far. */
    juce::String output() const;

private:
    juce::TemporaryFile folderName, log;
    juce::File folder;
    int pid = 0;
    unsigned long window = 0;
    bool finished = false;
    int exitCode = -1;

    /** Waits for the editor's window id and for the server to map it. */
    bool waitForEditor (int timeoutMs);
    bool command (const char* name, const char* done, int timeoutMs);
};

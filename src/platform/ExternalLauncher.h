#pragma once

#include <juce_core/juce_core.h>

/** Opens a web page or one of our own files in the user's programs.

    The program (xdg-open by default) is started with an argument list, never
    through a shell, so nothing in an address or a file name can run as a
    command. Only http(s) addresses and existing files inside a folder of ours
    are handed over. Finished child processes are reaped at the next launch
    and when the launcher goes. */
class ExternalLauncher
{
public:
    /** Without a program the launcher starts the process's default program
        (setDefaultProgram), as it is at the time of each launch. */
    explicit ExternalLauncher (juce::String programToUse = {});
    ~ExternalLauncher();

    /** Opens an http:// or https:// address; false when refused or not started. */
    bool openUrl (const juce::URL& url);

    /** Opens an existing file that lies inside allowedFolder (by default the
        maker folder); false when refused or not started. */
    bool openFile (const juce::File& file, const juce::File& allowedFolder);
    bool openFile (const juce::File& file);

    /** Shows an existing file inside allowedFolder by opening the folder that
        holds it (the file itself is never opened or run); false when refused
        or not started. */
    bool revealFile (const juce::File& file, const juce::File& allowedFolder);

    /** The argument list that would be started, or an empty list when refused. */
    juce::StringArray argumentsForUrl (const juce::URL& url) const;
    juce::StringArray argumentsForFile (const juce::File& file, const juce::File& allowedFolder) const;
    juce::StringArray argumentsForReveal (const juce::File& file, const juce::File& allowedFolder) const;

    /** The program that launchers without one of their own start:
        "xdg-open" unless set. Tests put a recording stand-in here. Any thread. */
    static void setDefaultProgram (const juce::String& program);
    static juce::String getDefaultProgram();

    /** The program this launcher starts. */
    juce::String getProgram() const;

private:
    bool launch (const juce::StringArray& arguments);
    void reapFinished();

    juce::String program;
    juce::CriticalSection lock;
    juce::OwnedArray<juce::ChildProcess> children;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalLauncher)
};

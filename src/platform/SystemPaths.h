#pragma once

#include <juce_core/juce_core.h>

/** The operating-system places the framework relies on, mapped to Linux.

    The roaming application-data folder is the XDG configuration folder, the
    machine-wide one a read-only system data folder. Neither ever comes back as
    an empty path: children of an empty juce::File would land at the root. */
namespace SystemPaths
{
    /** $XDG_CONFIG_HOME or ~/.config; the temporary folder when neither is usable. */
    juce::File roamingAppData();

    /** The first folder of $XDG_DATA_DIRS, else /usr/share. Read only. */
    juce::File machineAppData();

    /** The user's desktop folder; may not exist. */
    juce::File desktop();

    /** The temporary-files folder. */
    juce::File temp();

    /** The executable of the process that loaded us (the host). */
    juce::File hostExecutable();

    /** The shared object (or executable) that contains this code. */
    juce::File moduleFile();
}

#pragma once

#include "platform/ExternalLauncher.h"
#include "support/HostHarness.h"

#include <juce_core/juce_core.h>

/** Makes a recording stand-in the program that launchers start while it
    lives: a script that appends each argument it gets, one a line, to a file.
    Restores "xdg-open" and removes its files when it goes. */
struct RecordingLauncher
{
    RecordingLauncher()
    {
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + recorder.getFullPathName() + "'\n", false, false, "\n");
        script.setExecutePermission (true);
        ExternalLauncher::setDefaultProgram (script.getFullPathName());
    }

    ~RecordingLauncher()
    {
        ExternalLauncher::setDefaultProgram ("xdg-open");
        script.deleteFile();
        recorder.deleteFile();
    }

    /** The lines the stand-in was started with, once at least that many arrived
        (or after five seconds). */
    juce::StringArray launched (int expectedLines = 1) const
    {
        pumpMessagesUntil ([&] { return juce::StringArray::fromLines (recorder.loadFileAsString().trim()).size() >= expectedLines; }, 20000);
        const auto text = recorder.loadFileAsString().trim();
        return text.isEmpty() ? juce::StringArray() : juce::StringArray::fromLines (text);
    }

    juce::File recorder = juce::File::createTempFile ("launched"), script = juce::File::createTempFile (".sh");

    JUCE_DECLARE_NON_COPYABLE (RecordingLauncher)
};

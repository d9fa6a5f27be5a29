/*
 * Looks places up through JUCE, the environment and the dynamic loader. Where a base folder comes
 * back empty or as the root, a fallback takes over: roamingAppData falls back to temp(), which
 * tries TMPDIR and then /tmp.
 */
#include "platform/SystemPaths.h"

#include <dlfcn.h>

namespace
{
    bool isUsableBase (const juce::File& f)
    {
        return f.getFullPathName().isNotEmpty() && f != juce::File ("/");
    }

    juce::File fromEnvironment (const char* name)
    {
        // An unset or relative value gives an empty File, which isUsableBase then turns down.
        const auto text = juce::SystemStats::getEnvironmentVariable (name, {});
        return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
    }
}

juce::File SystemPaths::roamingAppData()
{
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    if (! isUsableBase (base))
        base = temp();

    return base;
}

juce::File SystemPaths::machineAppData()
{
    const auto dirs = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_DIRS", {}), ":", {});

    // Entries are tried in order and unusable ones skipped, so "share:/:/opt/data" gives
    // /opt/data.
    for (const auto& d : dirs)
        if (juce::File::isAbsolutePath (d) && isUsableBase (juce::File (d)))
            return juce::File (d);

    return juce::File ("/usr/share");
}

juce::File SystemPaths::desktop()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

juce::File SystemPaths::temp()
{
    auto t = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (! isUsableBase (t))
        t = fromEnvironment ("TMPDIR");
    return isUsableBase (t) ? t : juce::File ("/tmp");
}

juce::File SystemPaths::hostExecutable()
{
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath);
}

juce::File SystemPaths::moduleFile()
{
    Dl_info info {};
    // The address of this very function tells the loader which file it came from, so inside a host
    // this is the plug-in's module and not the host's executable.
    if (dladdr (reinterpret_cast<const void*> (&SystemPaths::moduleFile), &info) != 0 && info.dli_fname != nullptr)
        return juce::File (juce::String::fromUTF8 (info.dli_fname));

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

// InternalPlugin: the per-plug-in settings file.

#include "core/InternalPlugin.h"

#include "core/PresetNames.h"
#include "core/Shared.h"
#include "platform/FileOps.h"

namespace
{
    constexpr int numFavourites = 10;
    const juce::Identifier pluginNameId ("pluginName"), armToRecId ("armToRec");

    juce::Identifier favouriteKey (int i) { return juce::Identifier ("favorite" + juce::String (i)); }
}

void InternalPlugin::loadSettings()
{
    if (juce::Thread::currentThreadShouldExit())
        return;

    // Read into a tree of this thread's own; the message thread takes it
    // over as the settings tree once it is read to the end.
    auto loaded = MySharedData::loadTreeFromFile (getName());
    if (! loaded.isValid() || loaded.getType() != juce::Identifier ("settings"))
        loaded = juce::ValueTree ("settings");

    loaded.setProperty (pluginNameId, getName(), nullptr);

    live.loadValueObjectState (loaded);
    setLiveMode (live.getRealValue() != 0.0f);

    for (auto* p : params)
        p->loadState (loaded);

    loadExtraSettings (loaded);

    // Only settings read to the end are written back at close: a partly read
    // tree would replace the stored MIDI maps and flags with defaults.
    settingsCompletelyLoaded = ! juce::Thread::currentThreadShouldExit();

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        adoptSettingsTree (loaded);
    }
    else
    {
        handedOverSettings.put (loaded);
        messageThreadTasks.triggerAsyncUpdate();
    }
}

void InternalPlugin::adoptSettingsTree (juce::ValueTree loaded)
{
    // The message thread, or the destructor once nothing else runs. The
    // parameters' map trees, read into it, are taken over with it.
    settings = loaded;
    for (auto* p : params)
        p->adoptHandedOverMapTree();

    if (settings.hasProperty (armToRecId))
        armToRec = (bool) settings[armToRecId];

    favourites.clear();
    for (int i = 0; i < numFavourites; ++i)
        favourites.add (settings[favouriteKey (i)].toString());

    // Whoever waits for the favourites (the quick-launch bar) looks again.
    sendChangeMessage();
}

void InternalPlugin::saveSettings()
{
    if (! settingsCompletelyLoaded.load())
        return;

    for (int i = 0; i < numFavourites; ++i)
        settings.setProperty (favouriteKey (i), favourites[i], nullptr);

    live.saveValueObjectState (settings);
    settings.setProperty (armToRecId, armToRec, nullptr);

    for (auto* p : params)
        p->saveState (settings);

    if (! settings.hasProperty (pluginNameId))
        return;

    const auto file = PresetNames::resolve (midiMapsFolder, settings[pluginNameId].toString());
    if (file == juce::File())
        return;

    if (file.isDirectory())
        file.deleteRecursively();

    const auto snapshot = settings.createCopy();
    FileOps::replaceFileContents (file, [&snapshot] (juce::OutputStream& out)
    {
        snapshot.writeToStream (out);
        return true;
    });
}

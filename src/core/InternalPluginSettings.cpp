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

    auto loaded = MySharedData::loadTreeFromFile (getName());
    if (! loaded.isValid() || loaded.getType() != juce::Identifier ("settings"))
        loaded = juce::ValueTree ("settings");

    settings = loaded;
    settings.setProperty (pluginNameId, getName(), nullptr);

    live.loadValueObjectState (settings);
    setLiveMode (live.getRealValue() != 0.0f);

    if (settings.hasProperty (armToRecId))
        armToRec = (bool) settings[armToRecId];

    favourites.clear();
    for (int i = 0; i < numFavourites; ++i)
        favourites.add (settings[favouriteKey (i)].toString());

    for (auto* p : params)
        p->loadState (settings);

    loadExtraSettings (settings);

    // Only settings read to the end are written back at close: a partly read
    // tree would replace the stored MIDI maps and flags with defaults.
    settingsCompletelyLoaded = ! juce::Thread::currentThreadShouldExit();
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

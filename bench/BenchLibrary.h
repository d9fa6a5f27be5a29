#pragma once

#include "content/LibraryManager.h"
#include "core/InternalPlugin.h"
#include "core/PresetFile.h"

/** A user's library at a given size: preset files in pack folders below a
    processor's preset folder ("Pack 0" ... , "Preset 0" ...), and the
    library's entries for them, as a library sync leaves them. */
namespace BenchLibrary
{
    inline juce::String presetName (int i) { return "Preset " + juce::String (i); }
    inline juce::String packName (int i, int packs) { return "Pack " + juce::String (i % packs); }

    /** Writes the preset files, unless the folder holds exactly these from
        an earlier call: each holds the processor's current state, so that
        loading one works as a real preset's load. Whatever else the folder
        holds goes. */
    inline void writePresetFiles (InternalPlugin& processor, int count, int packs)
    {
        const auto folder = processor.getPluginPresetFolder();
        const auto marker = folder.getSiblingFile (processor.getName() + " bench library.txt");
        const auto written = juce::String (count) + " in " + juce::String (packs);
        if (marker.loadFileAsString() == written)
        {
            for (const auto& f : folder.findChildFiles (juce::File::findDirectories, false))
                if (! f.getFileName().startsWith ("Pack "))
                    f.deleteRecursively();
            return;
        }

        folder.deleteRecursively();

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto hex = PresetFile::toHex (state);

        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree preset ("Preset");
            preset.appendChild (juce::ValueTree ("asset"), nullptr);
            preset.setProperty ("name", presetName (i), nullptr)
                  .setProperty ("product_name", processor.getName(), nullptr)
                  .setProperty ("product_version", "8.28", nullptr)
                  .setProperty ("pack", packName (i, packs), nullptr)
                  .setProperty ("state", hex, nullptr)
                  .setProperty ("preset_name", presetName (i), nullptr);

            const auto file = folder.getChildFile (packName (i, packs)).getChildFile (presetName (i) + ".fx");
            file.getParentDirectory().createDirectory();
            PresetFile::write (file, preset);
        }

        marker.replaceWithText (written);

        // A user's library was written long before it is used: its folders
        // carry times well in the past, as they would after any earlier day.
        const auto past = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
        folder.setLastModificationTime (past);
        for (const auto& f : folder.findChildFiles (juce::File::findDirectories, true))
            f.setLastModificationTime (past);
    }

    /** The library's entry of preset i, as a sync makes it from the file. */
    inline juce::ValueTree entryFor (const InternalPlugin& processor, int i, int packs)
    {
        const auto file = processor.getPluginPresetFolder().getChildFile (packName (i, packs)).getChildFile (presetName (i) + ".fx");
        juce::ValueTree e ("Preset");
        e.setProperty ("name", presetName (i), nullptr)
         .setProperty ("preset_name", presetName (i), nullptr)
         .setProperty ("path", file.getFullPathName(), nullptr)
         .setProperty ("pack", packName (i, packs), nullptr)
         .setProperty ("product_name", processor.getName(), nullptr)
         .setProperty ("product_version", "8.28", nullptr);
        return e;
    }

    /** Fills the processor's section of the library with an entry per preset
        (replacing what it held) and makes it the processor's presets tree. */
    inline void fillLibrary (InternalPlugin& processor, int count, int packs)
    {
        auto* library = processor.getSharedData().getLibraryManager();
        juce::ValueTree section;
        {
            const juce::ScopedLock sl (library->getLock());
            section = library->getSection (processor.getName());
            section.removeAllChildren (nullptr);
            for (int i = 0; i < count; ++i)
                section.appendChild (entryFor (processor, i, packs), nullptr);
        }

        processor.presets = section;
    }
}

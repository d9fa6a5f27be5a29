// Writes the seed corpora of the fuzz targets with the program's own writers:
//   fendril-fuzz-seeds <corpus folder>
// Run under a temporary home (tests/support/isolated-home); the seeds are
// kept in the repository and made anew when a format changes.

#include "FuzzSupport.h"

#include "content/LibraryManager.h"
#include "core/InternalPlugin.h"
#include "core/Shared.h"
#include "params/MidiLearner.h"
#include "support/AudioFiles.h"

#include <cstdio>

namespace
{
    // Root folder of the output. main sets it before the first seed is written; each target gets a
    // subfolder of its own name.
    juce::File corpus;

    // The two overloads below end here. An existing folder is kept and a file of the same name is
    // replaced, so a second run renews the seeds in place.
    void writeSeed (const juce::String& target, const juce::String& name, const void* data, size_t size)
    {
        const auto folder = corpus.getChildFile (target);
        folder.createDirectory();
        folder.getChildFile (name).replaceWithData (data, size);
    }

    // The byte count leaves out the terminating zero, so the seed holds the text alone.
    void writeSeed (const juce::String& target, const juce::String& name, const juce::String& text)
    {
        writeSeed (target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Copies a file that the program has just written. If it cannot be read, the whole run ends
    // with code 1, so a writer that produced nothing does not go unnoticed.
    void writeSeed (const juce::String& target, const juce::String& name, const juce::File& file)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
        {
            std::fprintf (stderr, "missing %s\n", file.getFullPathName().toRawUTF8());
            std::exit (1);
        }
        writeSeed (target, name, bytes.getData(), bytes.getSize());
    }

    // Each file is read back right after the call that writes it, so the steps depend on their
    // order: parameters change before the state is saved, and the name is set before the preset
    // is.
    void makeProcessorSeeds()
    {
        std::unique_ptr<InternalPlugin> processor (dynamic_cast<InternalPlugin*> (createPluginFilter()));
        FuzzSupport::drainMessages();

        const auto& params = processor->getParameters();
        // Spreads the values over 0 to 0.99: parameters 0, 1, 2 and 3 get 0, 0.37, 0.74 and 0.11.
        // As 37 and 100 share no factor, the first 100 parameters all differ.
        for (int i = 0; i < params.size(); ++i)
            params[i]->setValueNotifyingHost ((float) ((i * 37) % 100) / 100.0f);

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        writeSeed ("host_state", "binary.state", state.getData(), state.getSize());

        // The same target also gets the state as XML in JUCE's binary wrapping. If the tree gives
        // no XML, this seed is left out.
        if (const auto xml = processor->buildStateTree (true).createXml())
        {
            juce::MemoryBlock legacy;
            juce::AudioProcessor::copyXmlToBinary (*xml, legacy);
            writeSeed ("host_state", "legacy-xml.state", legacy.getData(), legacy.getSize());
        }

        processor->meta.setProperty ("name", "Seed", nullptr);
        processor->savePresetFile();
        writeSeed ("preset_file", "seed.fx", processor->getPresetFile ("Seed"));

        // Puts a mapping of controller 74 on channel 1 into the settings. If parameter 2 is
        // missing or is no MidiLearner, the settings are still saved, without this entry.
        if (auto* learner = dynamic_cast<MidiLearner*> (params[2]))
            learner->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, 74, 100), "Keyboard"));
        processor->loadSettings();
        processor->saveSettings();
        writeSeed ("settings_file", "settings", midiMapsFolder.getChildFile (processor->getName()));

        // Stops the thread while the processor still exists; the unique_ptr destroys it on return.
        processor->stopLoadSaveThread();
    }

    void makeUserDataSeed()
    {
        // Every holder of this pointer type shares one object, which lives until the last of them
        // goes.
        juce::SharedResourcePointer<MySharedData> shared;
        shared->userData.setProperty ("email", "someone@example.com", nullptr);
        shared->userData.setProperty ("id", 42, nullptr);
        shared->userData.setProperty ("name", "Some One", nullptr);
        shared->setWindowSize (MySharedData::getProductName(), { 0, 0, 640, 420 });
        shared->saveUserData();
        writeSeed ("user_data", "user", shared->getUserDataFile());
    }

    // These texts are written out here rather than by the program's writers. They cover an object
    // within an object, a paged list, an error with a null field, and a bare array.
    void makeReplySeeds()
    {
        writeSeed ("json_reply", "login.json",
                   R"({"id": 42, "email": "someone@example.com", "name": "Some One", "balance": 12.5, "Cratewick": {"balance": 3}})");
        // Adjacent literals join into one JSON text. The second preset has no price and no tags,
        // so the seed covers entries with absent fields.
        writeSeed ("json_reply", "presets.json",
                   R"({"pagination": {"page": 1, "pages": 3}, "presets": [{"preset_id": 7, "preset_name": "Deep Bass", "price": 4.5,)"
                   R"( "owned": false, "tags": ["bass", "dark"]}, {"preset_id": 8, "preset_name": "Nice..Preset", "owned": true}]})");
        writeSeed ("json_reply", "error.json", R"({"error_message": "wrong password", "errorMessage": null})");
        // The root is an array instead of an object. It holds every JSON value type, nests two
        // levels deep and ends with an empty property name.
        writeSeed ("json_reply", "array.json", R"([1, 2.5, "three", true, null, [4, {"five": 5}], {"": 0}])");

        writeSeed ("names_and_addresses", "https.txt", "https://service.example/api/presets/download_preset/?preset_name=Deep%20Bass&product_name=Fendril");
        writeSeed ("names_and_addresses", "loopback.txt", "http://127.0.0.1:8080/files/pack.zip");
        writeSeed ("names_and_addresses", "dots.txt", "Nice..Preset");
        // %2F decodes to a slash, so the last part becomes "../../user", a path that climbs two
        // folders.
        writeSeed ("names_and_addresses", "escape.txt", "https://service.example/files/..%2F..%2Fuser");
        // The byte FF never occurs in valid UTF-8, so this escape cannot decode as such.
        writeSeed ("names_and_addresses", "installer-latin1-escape.txt", "https://cdn.example/media/fendril-8.29%FF.deb");
        // C3 opens a two-byte UTF-8 character, but 28 is "(" and cannot continue it. Here the
        // broken escape sits in the query, not in the path.
        writeSeed ("names_and_addresses", "asset-query-escape.txt", "https://audio-market.example/kick.wav?take=%C3%28");
    }

    /** The section files as the library writes them when it closes. */
    void makeLibrarySeeds()
    {
        const auto samples = userSupportFolder.getChildFile ("Samples/Downloads/Seed Kit");
        writeSilentWav (samples.getChildFile ("hit.wav"), 4000);
        // 61 * 8000 = 488,000 against 4,000 above: one long and one short file for the library to
        // sort.
        writeSilentWav (samples.getChildFile ("song.wav"), 61 * 8000);

        {
            // The inner block closes the library before its section files are read below.
            LibraryManager library;
            // Nothing else runs the message loop here, so messages are delivered between the short
            // sleeps while the library loads.
            while (! library.isLoaded())
            {
                FuzzSupport::drainMessages();
                juce::Thread::sleep (5);
            }

            library.addAudioFile (samples.getChildFile ("hit.wav"));
            library.addAudioFile (samples.getChildFile ("song.wav"));
            library.findClip (77).setProperty ("owned", 1, nullptr);

            auto presets = library.getSection ("Fendril");
            presets.appendChild (juce::ValueTree ("Preset").setProperty ("name", "Seed", nullptr)
                                                           .setProperty ("pack", "Seed Pack", nullptr)
                                                           .setProperty ("id", 12, nullptr),
                                 nullptr);
            // The pack has the same name as the preset's "pack" property above, so the two
            // sections refer to each other.
            library.storePack ("Fendril", juce::ValueTree ("pack").setProperty ("id", 3, nullptr)
                                                                  .setProperty ("name", "Seed Pack", nullptr)
                                                                  .setProperty ("price", 4.5, nullptr));
            // Delivers what the changes above have posted while the library still exists.
            FuzzSupport::drainMessages();
        }

        // Each of the four files must exist by now; a missing one ends the run.
        for (const auto* name : { "Samples", "Tracks", "Presets", "Packs" })
            writeSeed ("library_sections", name, libraryFolder.getChildFile (name));
    }

    void makeZipSeed()
    {
        juce::MemoryOutputStream zipBytes;
        juce::ZipFile::Builder builder;

        const auto add = [&builder] (const juce::String& path, const juce::String& text)
        {
            // The builder owns the stream and reads it only in writeToStream, when the text is
            // gone, so the stream keeps its own copy (true). The fixed time stamp, whose month 0
            // is January, keeps the archive from changing with the clock.
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                              6, path, juce::Time (2026, 0, 1, 0, 0));
        };
        add ("Presets/Fendril/Seed Pack/Seed.fx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Preset name=\"Seed\"/>\r\n");
        add ("Downloads/Seed Pack/readme.txt", "A pack for the fuzzer.");
        builder.writeToStream (zipBytes, nullptr);
        writeSeed ("zip_pack", "pack.zip", zipBytes.getData(), zipBytes.getDataSize());
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }

    // Comes before anything that touches the user's folders: it ends the process unless HOME lies
    // inside the temporary folder.
    FuzzSupport::initialise();
    // A relative argument counts from the working directory; an absolute one is taken as it is.
    corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    makeProcessorSeeds();
    makeUserDataSeed();
    makeReplySeeds();
    makeZipSeed();
    makeLibrarySeeds();

    // The makers have destroyed their processor and library by now, so JUCE can shut down after
    // them.
    FuzzSupport::finish();
    std::printf ("seeds written to %s\n", corpus.getFullPathName().toRawUTF8());
    return 0;
}

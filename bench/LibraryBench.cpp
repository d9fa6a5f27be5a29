// The library's threads on 1,000 and 10,000 files: reader start-up, audio scan
// and preset sync, each with a plain baseline that does the same disk reads;
// the audio scan also reports the longest wait of the message thread on the
// library's lock while the scan runs.

#include "content/AudioScanner.h"
#include "content/LibraryManager.h"
#include "content/LibraryReader.h"
#include "content/PresetSearcher.h"
#include "core/BoundedTreeReader.h"
#include "core/BoundedXml.h"
#include "core/PresetFile.h"
#include "core/Shared.h"
#include "support/AudioFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace juce
{
    // Declared by hand because JUCE defines this function without putting it in a public header,
    // so the signature has to match JUCE's own. With true it returns at once, giving false when no
    // message was waiting.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // Runs on the message thread and tests the condition before each message, so the condition may
    // touch what that thread owns. When the queue is empty it sleeps 1 ms to leave the processor
    // to the library's threads. There is no timeout: a condition that stays false hangs the
    // benchmark.
    void pumpUntil (const std::function<bool()>& condition)
    {
        while (! condition())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** Audio files in Samples/Downloads, 100 per folder; made once per size. */
    void prepareAudioFiles (int n)
    {
        // Remembers just the last size, so going from 1,000 to 10,000 and back to 1,000 writes the
        // files anew each time, while a repeat of the same size costs nothing.
        static int prepared = 0;
        if (prepared == n)
            return;

        const auto root = userSupportFolder.getChildFile ("Samples/Downloads");
        root.deleteRecursively();
        // The integer division picks the folder: file 250 becomes kit2/hit250.wav, and 1,000 files
        // fill kit0 to kit9.
        for (int i = 0; i < n; ++i)
            writeSilentWav (root.getChildFile ("kit" + juce::String (i / 100)).getChildFile ("hit" + juce::String (i) + ".wav"), 400);
        prepared = n;
    }

    /** A "Samples" section file of n nodes. */
    void prepareSamplesFile (int n)
    {
        juce::ValueTree samples ("Samples");
        for (int i = 0; i < n; ++i)
        {
            // These paths are text within the nodes; no audio file is written for them here.
            const auto path = "/library/kit" + juce::String (i / 100) + "/hit" + juce::String (i) + ".wav";
            juce::ValueTree s ("Sample");
            for (const auto* key : { "title", "filename", "name" })
                s.setProperty (key, "hit" + juce::String (i), nullptr);
            for (const auto* key : { "path", "source", "originalFile" })
                s.setProperty (key, path, nullptr);
            s.setProperty ("artist", "kit", nullptr).setProperty ("length", 0.05, nullptr).setProperty ("UID", 10000 + i, nullptr);
            samples.appendChild (s, nullptr);
        }

        // Emptying the folder leaves "Samples" as its sole section, and it matters for the stream
        // below too: a juce::FileOutputStream opens an existing file at its end, so an old tree
        // would stay in front of the new one.
        libraryFolder.deleteRecursively();
        libraryFolder.createDirectory();
        juce::FileOutputStream out (libraryFolder.getChildFile ("Samples"));
        samples.writeToStream (out);
    }

    juce::File presetFolder() { return presetsFolder.getChildFile ("Bench"); }

    // Works as prepareAudioFiles does, with a remembered size of its own: Pack0 holds P0.fx to
    // P99.fx, Pack1 starts at P100.fx.
    void preparePresetFiles (int n)
    {
        static int prepared = 0;
        if (prepared == n)
            return;

        presetFolder().deleteRecursively();
        for (int i = 0; i < n; ++i)
        {
            juce::ValueTree p ("Preset");
            p.setProperty ("name", "P" + juce::String (i), nullptr).setProperty ("author", "bench", nullptr).setProperty ("state", "00 01 02 03", nullptr);
            const auto file = presetFolder().getChildFile ("Pack" + juce::String (i / 100)).getChildFile ("P" + juce::String (i) + ".fx");
            file.getParentDirectory().createDirectory();
            PresetFile::write (file, p);
        }
        prepared = n;
    }

    //==============================================================================
    void Baseline_readTree (benchmark::State& state)
    {
        prepareSamplesFile ((int) state.range (0));
        for (auto _ : state)
            benchmark::DoNotOptimize (LibraryReader::readSectionFile (libraryFolder.getChildFile ("Samples")));
    }

    // Times a library from its construction until it reports itself loaded, which needs the
    // message thread to keep dispatching. Destroying it and restoring the section file fall into
    // the pause.
    void ReaderStartUp (benchmark::State& state)
    {
        prepareSamplesFile ((int) state.range (0));
        for (auto _ : state)
        {
            // With no downloads on disk, the audio scan has no files there to add to the start-up
            // time.
            userSupportFolder.getChildFile ("Samples/Downloads").deleteRecursively();
            auto library = std::make_unique<LibraryManager>();
            pumpUntil ([&] { return library->isLoaded(); });
            state.PauseTiming();
            library.reset();
            // Written again so that each iteration reads the same n nodes, whatever the last
            // library left in its folder.
            prepareSamplesFile ((int) state.range (0));
            state.ResumeTiming();
        }
    }

    //==============================================================================
    void Baseline_probeFiles (benchmark::State& state)
    {
        prepareAudioFiles ((int) state.range (0));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const auto root = userSupportFolder.getChildFile ("Samples/Downloads");

        // Creating a reader opens the file and parses its header; the temporary unique_ptr frees
        // it at once, and no samples are read.
        for (auto _ : state)
            for (const auto& entry : juce::RangedDirectoryIterator (root, true, formats.getWildcardForAllFormats(), juce::File::findFiles))
                std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (entry.getFile()));
    }

    void AudioScan (benchmark::State& state)
    {
        prepareAudioFiles ((int) state.range (0));
        // Starts with no stored sections, so the samples counted at the end must come from the
        // scan.
        libraryFolder.deleteRecursively();
        double longestWaitMs = 0.0;

        for (auto _ : state)
        {
            auto library = std::make_unique<LibraryManager>();

            // The message thread meanwhile reads the library as the screens do.
            pumpUntil ([&]
            {
                const auto before = juce::Time::getMillisecondCounterHiRes();
                {
                    // The wait is taken right after the lock is acquired, so the reading below is
                    // not part of it. The inner block releases the lock before the library and its
                    // scanner are asked for their state.
                    const juce::ScopedLock sl (library->getLock());
                    longestWaitMs = std::max (longestWaitMs, juce::Time::getMillisecondCounterHiRes() - before);
                    benchmark::DoNotOptimize (library->samples.getNumChildren());
                }
                // Being loaded is not enough, as the scan may still be running; the scanner is not
                // asked until the library has loaded.
                return library->isLoaded() && ! library->getScanner()->isThreadRunning();
            });

            state.PauseTiming();
            // Guards the timing: a scan that missed files or listed some twice would give a time
            // for different work.
            if (library->samples.getNumChildren() != state.range (0))
                state.SkipWithError ("not every file was listed");
            library.reset();
            // Done after the library is gone, so that nothing of it can write here again and the
            // next iteration also starts empty.
            libraryFolder.deleteRecursively();
            state.ResumeTiming();
        }

        state.counters["maxLockWaitMs"] = longestWaitMs;
    }

    //==============================================================================
    void Baseline_parsePresets (benchmark::State& state)
    {
        preparePresetFiles ((int) state.range (0));
        for (auto _ : state)
            for (const auto& entry : juce::RangedDirectoryIterator (presetFolder(), true, "*.fx", juce::File::findFiles))
                benchmark::DoNotOptimize (BoundedXml::parseFile (entry.getFile()));
    }

    void PresetSync (benchmark::State& state)
    {
        preparePresetFiles ((int) state.range (0));
        // Answers false whenever reconcile asks, so both passes run with the same constant answer.
        const auto never = [] { return false; };

        for (auto _ : state)
        {
            // A first pass lists every file; the timed second one checks them all again.
            state.PauseTiming();
            // A new section for each iteration keeps the passes independent of the iteration
            // before.
            juce::ValueTree section ("Bench");
            std::vector<InternalPlugin::PresetSearcher::Entry> first;
            InternalPlugin::PresetSearcher::reconcile (first, presetFolder(), never);
            InternalPlugin::PresetSearcher::applyTo (section, first);
            state.ResumeTiming();

            std::vector<InternalPlugin::PresetSearcher::Entry> entries;
            // The first member refers to the node inside the section, as a ValueTree shares its
            // data when copied; the second is a deep copy that can change without touching the
            // section.
            for (const auto& e : section)
                entries.push_back ({ e, e.createCopy() });
            InternalPlugin::PresetSearcher::reconcile (entries, presetFolder(), never);
            InternalPlugin::PresetSearcher::applyTo (section, entries);

            // The second pass must keep the count: 1,000 files listed once stay 1,000 entries,
            // neither dropped nor doubled.
            if (section.getNumChildren() != state.range (0))
                state.SkipWithError ("not every preset was listed");
        }
    }
}

BENCHMARK (Baseline_readTree)->Name ("LibraryReader/Baseline_readTree")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);
// The fixed count bounds the run: paused time is not measured, so a count chosen from the measured
// time could repeat the costly preparation far more often.
BENCHMARK (ReaderStartUp)->Name ("LibraryReader/startUp")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (ReaderStartUp)->Name ("Scaling/Library_readerStartUp")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (5);

BENCHMARK (Baseline_probeFiles)->Name ("AudioScan/Baseline_probeFiles")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (AudioScan)->Name ("AudioScan/scan")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);
// The same function under a second name, so that its times at 1,000 and 10,000 can be compared as
// a scaling series: ten times the files should take about ten times as long if the work is linear.
BENCHMARK (AudioScan)->Name ("Scaling/Library_audioScan")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK (Baseline_parsePresets)->Name ("PresetSync/Baseline_parseFiles")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (PresetSync)->Name ("PresetSync/sync")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (PresetSync)->Name ("Scaling/Library_presetSync")->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);

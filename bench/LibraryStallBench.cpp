#include "BenchLibrary.h"
#include "MessageThreadStall.h"
#include "content/LibraryManager.h"
#include "content/PackInstaller.h"
#include "core/Shared.h"
#include "dsp/FendrilProcessor.h"
#include "editor/MessageWindow.h"
#include "editor/PresetsComboBox.h"
#include "screens/SearchLayout.h"

// The message thread's longest stall while a user works with a library of
// 10,000 presets in 100 packs (and 1,000, for the scaling): turning a control
// with the preset box in the top bar, saving a preset (a new list for the
// menu), loading a preset and stepping through them, typing into the
// browser's search after each kind of library change, and installing a pack. Each case's time is its longest stall per action
// (see MessageThreadStall.h); "openingMs" is the browser's first opening.
namespace
{
    constexpr int packCount = 100;

    /** The product with the library on disk and in the library, and its preset box. */
    struct Library
    {
        explicit Library (int presets)
        {
            API_Adaptor::setServiceConfig (AppConfig());
            stall.pumpUntil ([this] { return ! processor.isBusy(); }, 20000.0);
            BenchLibrary::writePresetFiles (processor, presets, packCount);
            processor.presetListFilled = true;
            processor.refreshPresets (true);
            BenchLibrary::fillLibrary (processor, presets, packCount);
            processor.loadPresetByName (BenchLibrary::presetName (0));
            stall.pumpUntil ([this] { return ! processor.isBusy(); }, 20000.0, 50.0);
        }

        FendrilProcessor processor;
        MessageThreadStall stall;
    };

    void StallsTurnAControl (benchmark::State& state)
    {
        Library library ((int) state.range (0));
        PresetsComboBox box (&library.processor);
        box.setSize (100, 20);
        auto& stall = library.stall;
        stall.pumpUntil ([&] { return box.getMenu().getNumItems() > 0; }, 30000.0, 100.0);
        stall.reset();

        auto* param = library.processor.getParam (0);
        int step = 0;
        for (auto _ : state)
        {
            // One drag step of a slider, and what follows it.
            stall.act ([&] { param->setValueNormalised ((float) (step++ % 50) / 50.0f, true, 0.0); });
            stall.pumpFor (5.0);
            stall.endIteration (state);
        }

        stall.report (state);
    }

    void StallsSaveANewPreset (benchmark::State& state)
    {
        Library library ((int) state.range (0));
        PresetsComboBox box (&library.processor);
        box.setSize (100, 20);
        auto& stall = library.stall;
        auto& p = library.processor;
        stall.pumpUntil ([&] { return box.getMenu().getNumItems() > 0; }, 30000.0, 100.0);
        stall.reset();

        // The save itself (writing the file, listing the files anew) is
        // counted apart ("saveMs"); the time is the new menu's longest stall.
        MessageThreadStall save;
        static int saved = 0;
        for (auto _ : state)
        {
            const auto name = "Saved " + juce::String (saved++);
            save.act ([&]
            {
                p.getMeta().setProperty ("name", name, nullptr);
                p.savePresetFile();
                p.refreshPresets (true);
            });
            stall.pumpUntil ([&] { return box.getMenuNames().contains (name); }, 30000.0, 20.0);
            stall.endIteration (state);
        }

        stall.report (state);
        save.report (state, "saveMs");
    }

    /** Loading presets by name, as the menu and the browser do, and stepping
        to the next and the previous, as the top bar's arrows do: each looks
        for the preset's file among the packs' folders. */
    void StallsLoadAPreset (benchmark::State& state)
    {
        const auto presets = (int) state.range (0);
        Library library (presets);
        auto& stall = library.stall;
        auto& p = library.processor;
        stall.reset();

        int n = 0;
        for (auto _ : state)
        {
            stall.act ([&] { p.loadPresetByName (BenchLibrary::presetName ((1 + 37 * n++) % presets)); });
            stall.pumpUntil ([&] { return ! p.isBusy(); }, 20000.0, 5.0);
            stall.endIteration (state);
        }

        stall.report (state);
    }

    void StallsStepThroughPresets (benchmark::State& state)
    {
        Library library ((int) state.range (0));
        auto& stall = library.stall;
        auto& p = library.processor;
        stall.reset();

        int n = 0;
        for (auto _ : state)
        {
            stall.act ([&] { if (n++ % 3 == 2) p.previousPreset(); else p.nextPreset(); });
            stall.pumpUntil ([&] { return ! p.isBusy(); }, 20000.0, 5.0);
            stall.endIteration (state);
        }

        stall.report (state);
    }

    /** Keystrokes into the browser's search, each after a change of the
        library: the loaded preset modified, another preset loaded, an entry
        dropped, an entry's record changed. The time is the longest stall of a
        keystroke and the landing of its pass; "openingMs" the first opening. */
    void StallsKeystrokeAfterALibraryChange (benchmark::State& state)
    {
        Library library ((int) state.range (0));
        auto& stall = library.stall;
        auto& p = library.processor;
        stall.reset();

        std::unique_ptr<SearchLayout> screen;
        stall.act ([&] { screen = std::make_unique<SearchLayout> (&p); screen->setSize (442, 666); });
        stall.pumpUntil ([&] { return ! screen->isLocalSearchPending(); }, 30000.0, 40.0);
        state.counters["openingMs"] = stall.longestMs();
        stall.reset();
        stall.endIteration (state);

        // The changes' own stalls are counted apart ("changeMs").
        MessageThreadStall change;
        int n = 0;
        for (auto _ : state)
        {
            switch (n % 4)
            {
                case 0:  change.act ([&] { p.setDirty (! p.isDirty()); }); break;
                case 1:  change.act ([&] { p.loadPresetByName (BenchLibrary::presetName (n)); }); break;
                case 2:  change.act ([&] { const juce::ScopedLock sl (p.getSharedData().getLibraryManager()->getLock()); p.presets.removeChild (n, nullptr); }); break;
                default: change.act ([&] { p.presets.getChild (n).setProperty ("owned", true, nullptr); }); break;
            }
            change.pumpUntil ([&] { return ! p.isBusy(); }, 20000.0, 5.0);

            stall.act ([&] { screen->getSearchBox().setText (n % 2 == 0 ? "preset 1" : "preset", juce::sendNotification); });
            stall.pumpUntil ([&] { return ! screen->isLocalSearchPending(); }, 30000.0, 40.0);
            ++n;
            stall.endIteration (state);
        }

        stall.report (state);
        change.report (state, "changeMs");
    }

    /** A pack of 100 presets and 32 MiB of samples, downloaded and installed
        through the library. */
    void StallsInstallAPack (benchmark::State& state)
    {
        Library library ((int) state.range (0));
        auto* manager = library.processor.getSharedData().getLibraryManager();
        auto& stall = library.stall;
        stall.pumpUntil ([&] { return manager->isLoaded(); }, 20000.0, 50.0);

        // Half noise, as recorded audio compresses.
        juce::MemoryBlock noise (32 << 20, true);
        juce::Random random (1);
        auto* bytes = static_cast<char*> (noise.getData());
        for (size_t i = 0; i < noise.getSize(); i += 2)
            bytes[i] = (char) random.nextInt (256);

        stall.reset();
        int n = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            const auto zip = downloadsFolder.getChildFile ("pack " + juce::String (n) + ".zip");
            {
                juce::ZipFile::Builder builder;
                for (int i = 0; i < 100; ++i)
                    builder.addEntry (new juce::MemoryInputStream ("<Preset name=\"x\"/>", 18, false), 9,
                                      "Presets/Fendril/Installed " + juce::String (n) + "/p" + juce::String (i) + ".fx", juce::Time::getCurrentTime());
                builder.addEntry (new juce::MemoryInputStream (noise, false), 1, "Samples/Downloads/Kit " + juce::String (n) + "/loop.wav", juce::Time::getCurrentTime());
                juce::FileOutputStream out (zip);
                out.truncate();
                builder.writeToStream (out, nullptr);
            }
            state.ResumeTiming();

            // The download's reply, as the library's client stores it when the file has arrived.
            stall.act ([&]
            {
                manager->webClient.storeResult (juce::URL (zip), zip.getFullPathName());
                manager->webClient.sendChangeMessage();
            });
            stall.pumpUntil ([&] { return getLastMessageWindowText() == "New Presets Installed" && manager->getPackInstaller().isIdle(); }, 60000.0, 20.0);
            showMessageWindow ({});
            ++n;
            stall.endIteration (state);
        }

        stall.report (state);
    }
}

BENCHMARK (StallsTurnAControl)->Name ("Stalls/turnAControl")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK (StallsSaveANewPreset)->Name ("Stalls/saveANewPreset")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (8);
BENCHMARK (StallsKeystrokeAfterALibraryChange)->Name ("Stalls/keystrokeAfterALibraryChange")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (24);
BENCHMARK (StallsLoadAPreset)->Name ("Stalls/loadAPreset")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);
BENCHMARK (StallsStepThroughPresets)->Name ("Stalls/stepThroughPresets")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);
BENCHMARK (StallsInstallAPack)->Name ("Stalls/installAPack")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK (StallsTurnAControl)->Name ("Scaling/StallTurnAControl")->Arg (1000)->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK (StallsStepThroughPresets)->Name ("Scaling/StallStepThroughPresets")->Arg (1000)->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);
BENCHMARK (StallsKeystrokeAfterALibraryChange)->Name ("Scaling/StallKeystrokeAfterALibraryChange")->Arg (1000)->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);

#include "BenchDisplay.h"
#include "BenchLibrary.h"
#include "MessageThreadStall.h"
#include "content/LibraryManager.h"
#include "content/PackInstaller.h"
#include "content/PresetSearcher.h"
#include "core/Shared.h"
#include "dsp/FendrilProcessor.h"
#include "editor/AP_Editor.h"
#include "editor/DisplayWindow.h"
#include "editor/MessageWindow.h"
#include "editor/PresetsComboBox.h"
#include "editor/SettingsWindow.h"
#include "screens/PresetBrowserLayout.h"
#include "screens/PresetSavePanel.h"
#include "screens/SearchLayout.h"

#include <algorithm>
#include <functional>

// The message thread's longest stall while a user works with a library of
// 10,000 presets in 100 packs (and 1,000, for the scaling): turning a control
// with the preset box in the top bar, saving a preset (a new list for the
// menu), loading a preset and stepping through them, typing into the
// browser's search after each kind of library change, opening the browser
// from the editor, and installing a pack. Each case's time is its longest
// stall per action (see MessageThreadStall.h); "openingMs" is a screen's first
// opening, reported apart.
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
        // The host connected to the display before the library grew: the
        // connection starts a process (JUCE asks for the desktop's theme),
        // after which each page of this one is copied at its first write,
        // which would fall on the first save's walk through the library.
        juce::Desktop::getInstance();
        Library library ((int) state.range (0));
        PresetsComboBox box (&library.processor);
        box.setSize (100, 20);
        auto& stall = library.stall;
        auto& p = library.processor;
        stall.pumpUntil ([&] { return box.getMenu().getNumItems() > 0; }, 30000.0, 100.0);
        stall.reset();

        // The save itself, as the user makes it: the save panel's button,
        // and what follows until the panel has closed once the file is written
        // and registered, is counted apart ("saveMs"), and so are the start and landing
        // of the library sync that the save starts ("syncMs"); the time is
        // the new menu's longest stall.
        MessageThreadStall save, sync, setUp;
        static int saved = 0;
        for (auto _ : state)
        {
            const auto name = "Saved " + juce::String (saved++);
            PresetSavePanel panel (&p);
            panel.setVisible (true);
            panel.getNameEditor().setText (name, false);
            setUp.pumpFor (20.0);

            save.act ([&] { panel.buttonClicked (&panel.getSaveButton()); });
            if (! save.pumpUntil ([&] { return ! panel.isVisible(); }, 30000.0))
            {
                state.SkipWithError ("the save panel did not close after the save");
                break;
            }

            stall.pumpUntil ([&] { return box.getMenuNames().contains (name); }, 30000.0);
            stall.endIteration (state);

            // The sync starts a tick after the save's outcome (if the menu
            // was not quicker), and lands a while later.
            auto& searcher = p.getPresetSearcher();
            sync.pumpUntil ([&] { return searcher.isSyncRequested(); }, 1000.0);
            sync.pumpUntil ([&] { return ! searcher.isSyncRequested(); }, 60000.0, 20.0);
        }

        stall.report (state);
        save.report (state, "saveMs");
        sync.report (state, "syncMs");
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
        dropped, an entry's record changed, with the preset box of the top bar
        listening. The time is the longest stall of a keystroke and the landing
        of its pass; "openingMs" the first opening of the search screen; each
        kind of change has its own counter ("dirtyMs", "loadMs", "dropMs",
        "recordMs"). */
    void StallsKeystrokeAfterALibraryChange (benchmark::State& state)
    {
        // The editor that holds the box connected to the display long before
        // the library grew (the connection starts a process, after which each
        // page of this one is copied at its first write: that would fall on
        // the screen's first walk through the library).
        juce::Desktop::getInstance();
        Library library ((int) state.range (0));
        PresetsComboBox box (&library.processor);
        box.setSize (100, 20);
        auto& stall = library.stall;
        auto& p = library.processor;
        stall.pumpUntil ([&] { return box.getMenu().getNumItems() > 0; }, 30000.0, 100.0);
        stall.reset();

        std::unique_ptr<SearchLayout> screen;
        stall.act ([&] { screen = std::make_unique<SearchLayout> (&p); screen->setSize (442, 666); });
        stall.pumpUntil ([&] { return ! screen->isLocalSearchPending(); }, 30000.0, 40.0);
        state.counters["openingMs"] = stall.longestMs();
        stall.reset();
        stall.endIteration (state);

        // The changes' own stalls are counted apart, one counter per kind.
        struct Change { const char* counter; std::function<void (int)> make; MessageThreadStall stall; };
        Change changes[] {
            { "dirtyMs",  [&] (int) { p.setDirty (! p.isDirty()); }, {} },
            { "loadMs",   [&] (int n) { p.loadPresetByName (BenchLibrary::presetName (n)); }, {} },
            { "dropMs",   [&] (int n) { const juce::ScopedLock sl (p.getSharedData().getLibraryManager()->getLock()); p.presets.removeChild (n, nullptr); }, {} },
            { "recordMs", [&] (int n) { p.presets.getChild (n).setProperty ("owned", true, nullptr); }, {} },
        };

        int n = 0;
        for (auto _ : state)
        {
            auto& change = changes[n % (int) std::size (changes)];
            change.stall.act ([&] { change.make (n); });
            change.stall.pumpUntil ([&] { return ! p.isBusy(); }, 20000.0, 20.0);

            stall.act ([&] { screen->getSearchBox().setText (n % 2 == 0 ? "preset 1" : "preset", juce::sendNotification); });
            stall.pumpUntil ([&] { return ! screen->isLocalSearchPending(); }, 30000.0, 40.0);
            ++n;
            stall.endIteration (state);
        }

        stall.report (state);
        for (const auto& change : changes)
            change.stall.report (state, change.counter);
    }

    /** The browser opened as a user opens it: the browse button of the
        editor's top bar, with the editor in a window on the display, until the
        window shows its results and what follows has settled; then closed
        again. The time is the longest stall of each opening; "openingMs" that
        of the first, which may set up what later ones reuse, and
        "laterOpeningMs" the longest of the others. */
    void StallsOpenTheBrowser (benchmark::State& state)
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            state.SkipWithError ("needs a display (run under Xvfb)");
            return;
        }

        BenchDisplay::makeXErrorsNonFatal();
        Library library ((int) state.range (0));
        auto& stall = library.stall;
        auto& p = library.processor;
        p.getSharedData().getProductTree().setProperty ("useGL", false, nullptr);

        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        auto& bar = dynamic_cast<AP_Editor&> (*editor).getLayout();
        stall.pumpUntil ([&] { return bar.presetsComboBox.getMenu().getNumItems() > 0; }, 30000.0, 1000.0);

        const auto openBrowser = [] () -> PresetBrowserLayout*
        {
            for (auto* window : SettingsWindow::getOpenWindows())
                if (auto* browser = dynamic_cast<PresetBrowserLayout*> (window->getContent()))
                    return browser;
            return nullptr;
        };

        MessageThreadStall closing;
        stall.reset();
        bool first = true;
        double laterOpenings = 0.0;
        for (auto _ : state)
        {
            stall.act ([&] { bar.browseButton.triggerClick(); });
            const auto shown = stall.pumpUntil ([&]
            {
                auto* browser = openBrowser();
                return browser != nullptr && browser->isShowing() && ! browser->getSearchLayout().isLocalSearchPending()
                    && browser->getSearchLayout().getResults().getNumChildren() > 0;
            }, 60000.0, 1500.0);

            if (! shown)
            {
                state.SkipWithError ("the browser did not show its results");
                break;
            }

            if (std::exchange (first, false))
                state.counters["openingMs"] = stall.iterationLongestMs();
            else
                laterOpenings = std::max (laterOpenings, stall.iterationLongestMs());
            stall.endIteration (state);

            closing.act ([&] { if (auto* browser = openBrowser()) browser->findParentComponentOfClass<SettingsWindow>()->close(); });
            closing.pumpFor (300.0);
        }

        stall.report (state);
        closing.report (state, "closingMs");
        state.counters["laterOpeningMs"] = laterOpenings;
    }

    /** A pack of 100 presets and 32 MiB of samples, downloaded and installed
        through the library, until the outcome's message window has been shown
        on the display and has gone again. "appearsMs" is the longest time
        from the outcome to its window shown on the display. */
    void StallsInstallAPack (benchmark::State& state)
    {
        // The editor from which the pack was bought has connected to the display long before.
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            state.SkipWithError ("needs a display (run under Xvfb)");
            return;
        }

        BenchDisplay::makeXErrorsNonFatal();
        Library library ((int) state.range (0));
        auto* manager = library.processor.getSharedData().getLibraryManager();

        // ... and is still open, as it keeps the message windows' spare window.
        const DisplayWindow::WindowKeeper editorOpen;
        auto& stall = library.stall;
        stall.pumpUntil ([&] { return manager->isLoaded(); }, 20000.0, 50.0);

        // Half noise, as recorded audio compresses.
        juce::MemoryBlock noise (32 << 20, true);
        juce::Random random (1);
        auto* bytes = static_cast<char*> (noise.getData());
        for (size_t i = 0; i < noise.getSize(); i += 2)
            bytes[i] = (char) random.nextInt (256);

        const auto forgetLastNotice = []
        {
            setMessageWindowsShown (false);
            showMessageWindow ({});
            setMessageWindowsShown (true);
        };

        const auto isAToastShown = []
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* toast = dynamic_cast<DisplayWindow*> (desktop.getComponent (i)); toast != nullptr && toast->isVisible())
                    return true;
            return false;
        };

        stall.reset();
        double appearsMs = 0.0;
        int n = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            forgetLastNotice();
            const auto zip = downloadsFolder.getChildFile ("pack " + juce::String (n) + ".zip");
            downloadsFolder.createDirectory();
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

            if (! zip.existsAsFile())
            {
                state.SkipWithError ("the pack could not be written");
                break;
            }
            state.ResumeTiming();

            // The download's reply, as the library's client stores it when the file has arrived.
            stall.act ([&]
            {
                manager->webClient.storeResult (juce::URL (zip), zip.getFullPathName());
                manager->webClient.sendChangeMessage();
            });

            if (! stall.pumpUntil ([&] { return getLastMessageWindowText() == "New Presets Installed" && manager->getPackInstaller().isIdle(); }, 60000.0))
            {
                state.SkipWithError ("the pack was not installed");
                break;
            }

            // The message window reaches the display a tick after it is made,
            // fades for two seconds and then takes itself down.
            const auto told = juce::Time::getMillisecondCounterHiRes();
            if (! stall.pumpUntil (isAToastShown, 5000.0))
            {
                state.SkipWithError ("the outcome was not shown");
                break;
            }

            appearsMs = std::max (appearsMs, juce::Time::getMillisecondCounterHiRes() - told);
            stall.pumpFor (DisplayWindow::fadeMs + DisplayWindow::tickMs * 2 + 300.0);

            ++n;
            stall.endIteration (state);
        }

        stall.report (state);
        state.counters["appearsMs"] = appearsMs;
    }
}

BENCHMARK (StallsTurnAControl)->Name ("Stalls/turnAControl")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);
BENCHMARK (StallsSaveANewPreset)->Name ("Stalls/saveANewPreset")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (8);
BENCHMARK (StallsKeystrokeAfterALibraryChange)->Name ("Stalls/keystrokeAfterALibraryChange")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (24);
BENCHMARK (StallsOpenTheBrowser)->Name ("Stalls/openTheBrowser")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (4);
BENCHMARK (StallsLoadAPreset)->Name ("Stalls/loadAPreset")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);
BENCHMARK (StallsStepThroughPresets)->Name ("Stalls/stepThroughPresets")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);
BENCHMARK (StallsInstallAPack)->Name ("Stalls/installAPack")->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK (StallsTurnAControl)->Name ("Scaling/StallTurnAControl")->Arg (1000)->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK (StallsStepThroughPresets)->Name ("Scaling/StallStepThroughPresets")->Arg (1000)->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);
BENCHMARK (StallsKeystrokeAfterALibraryChange)->Name ("Scaling/StallKeystrokeAfterALibraryChange")->Arg (1000)->Arg (10000)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (12);

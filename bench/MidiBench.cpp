#include "BenchProduct.h"

#include <benchmark/benchmark.h>

// Per block: MIDI learn matching for parameters x events, and one automated
// parameter's LFO, against the bare block copy.
namespace
{
    constexpr int blockSize = 512;

    void Baseline_copyBlock (benchmark::State& state)
    {
        juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
        juce::Random r (5);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                in.setSample (c, i, r.nextFloat());

        for (auto _ : state)
        {
            out.makeCopyOf (in, true);
            benchmark::ClobberMemory();
        }
    }

    void Learners_processMidi (benchmark::State& state)
    {
        const auto numParams = (int) state.range (0), numEvents = (int) state.range (1);
        std::vector<std::unique_ptr<MidiParam>> params;
        for (int i = 0; i < numParams; ++i)
        {
            params.push_back (std::make_unique<MidiParam> ("P" + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));
            params.back()->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, i % 120, 0), {}));
        }

        juce::MidiBuffer in, out;
        for (int e = 0; e < numEvents; ++e)
            in.addEvent (juce::MidiMessage::controllerEvent (1, e % 120, e % 128), e);

        for (auto _ : state)
        {
            for (auto& p : params)
                p->processMidi (in, out, {}, p->getValue());
            benchmark::ClobberMemory();
        }
    }

    /** The processor's whole MIDI stage (monitor, learners, parameter LFOs)
        with "P<i>" mapped to controller i; the events hit controllers by
        arguments (parameters, events, kind): kind 0 controller e % 120 (one
        parameter per event while there are enough), 1 controller e % 8 (the
        same eight parameters whatever their number), 2 controllers that no
        parameter maps (matching alone). */
    void Processor_midiStage (benchmark::State& state)
    {
        const auto numParams = (int) state.range (0), numEvents = (int) state.range (1), kind = (int) state.range (2);
        BenchProduct p (numParams);
        for (int i = 0; i < numParams; ++i)
            p.getParam (2 + i)->addMapEntry (MidiMapEntry (juce::MidiMessage::controllerEvent (1, i % 120, 0), {}));

        juce::MidiBuffer in, work;
        for (int e = 0; e < numEvents; ++e)
        {
            const auto controller = kind == 0 ? e % 120 : kind == 1 ? e % 8 : 120 + e % 8;
            in.addEvent (juce::MidiMessage::controllerEvent (1, controller, e % 128), e);
        }
        work.ensureSize (4096);

        for (auto _ : state)
        {
            work.clear();
            work.addEvents (in, 0, -1, 0);
            p.processMidiAndAutomation (blockSize, work);
            benchmark::ClobberMemory();
        }
    }

    void Automator_process (benchmark::State& state)
    {
        juce::ignoreUnused (state.range (0));
        MidiParam p ("Target", juce::NormalisableRange<float> (20.0f, 20000.0f));
        auto* a = p.getAutomator();
        a->depth->setValue (100.0f);
        a->setEnabled (true);

        for (auto _ : state)
        {
            a->process (blockSize, nullptr);
            benchmark::ClobberMemory();
        }
    }
}

// Arguments: parameters, events per block (the baseline ignores them, so that
// every case has a baseline of the same name).
BENCHMARK (Baseline_copyBlock)->Name ("MidiBlock/Baseline_copyBlock")->Args ({ 8, 4 })->Args ({ 8, 32 })->Args ({ 64, 32 })->Args ({ 1, 0 });
BENCHMARK (Learners_processMidi)->Name ("MidiBlock/Learners_processMidi")->Args ({ 8, 4 })->Args ({ 8, 32 })->Args ({ 64, 32 });
BENCHMARK (Baseline_copyBlock)->Name ("MidiStage/Baseline_copyBlock")->Args ({ 8, 32, 0 })->Args ({ 64, 32, 0 })->Args ({ 8, 32, 1 })->Args ({ 64, 32, 1 })->Args ({ 8, 32, 2 })->Args ({ 64, 32, 2 });
BENCHMARK (Processor_midiStage)->Name ("MidiStage/Processor_midiStage")->Args ({ 8, 32, 0 })->Args ({ 64, 32, 0 })->Args ({ 8, 32, 1 })->Args ({ 64, 32, 1 })->Args ({ 8, 32, 2 })->Args ({ 64, 32, 2 });
BENCHMARK (Automator_process)->Name ("MidiBlock/Automator_process")->Args ({ 1, 0 });

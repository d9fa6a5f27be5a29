#include "support/HostHarness.h"
#include "support/HostValueTable.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

namespace
{
    juce::AudioBuffer<float> noiseBlock (int channels, int samples, int seed)
    {
        juce::Random r (seed);
        juce::AudioBuffer<float> b (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                b.setSample (c, i, r.nextFloat() - 0.5f);
        return b;
    }

    juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == name)
                return param;
        return nullptr;
    }
}

TEST (HostParameters, TheHostSeesTheProductsParametersFirst)
{
    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();

    const auto& list = host.plugin().getParameters();
    const juce::StringArray expected { "Enabled", "Mix", "Freq", "Res" };
    ASSERT_GE (list.size(), expected.size());

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (list[i]->getName (100), expected[i]) << i;

    EXPECT_EQ (list[1]->getLabel(), "%");
    EXPECT_EQ (list[2]->getLabel(), "Hz");
    EXPECT_NEAR (list[1]->getValue(), 1.0f, 1e-6f);
}

TEST (HostParameters, EnabledOffPassesAudioBitForBit)
{
    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    ASSERT_TRUE (host.prepare (2));

    auto* enabled = findByName (host.plugin(), "Enabled");
    ASSERT_NE (enabled, nullptr);
    enabled->setValue (0.0f);

    for (int i = 0; i < 4; ++i)
    {
        auto warm = noiseBlock (2, 512, i);
        host.process (warm);
    }

    auto block = noiseBlock (2, 512, 99);
    const auto input = block;
    host.process (block);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (block.getReadPointer (c), input.getReadPointer (c), 512 * sizeof (float)), 0) << c;
}

TEST (HostParameters, AutomatingEveryParameterFromTheAudioThreadAllocatesNothingInThePlugin)
{
    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    ASSERT_TRUE (host.prepare (2));

    const auto& list = host.plugin().getParameters();
    juce::Array<juce::AudioProcessorParameter*> automated;
    for (int i = 0; i < 4; ++i)
        automated.add (list[i]);

    auto block = noiseBlock (2, 512, 1);
    juce::MidiBuffer midi;

    const auto countPerRun = [&] (int blocks)
    {
        long allocations = 0;
        std::thread audio ([&]
        {
            for (int i = 0; i < 20; ++i)
                host.process (block, midi);

            const RealtimeProbe probe;
            for (int i = 0; i < blocks; ++i)
            {
                for (auto* p : automated)
                    p->setValue ((float) ((i * 7 + p->getParameterIndex() * 13) % 100) / 100.0f);
                host.process (block, midi);
            }
            allocations = probe.allocations();
        });
        audio.join();
        pumpMessages (30);
        return allocations;
    };

    // The wrapper's own allocations are measured on bypassed blocks, which run
    // the same host and wrapper code and none of the plug-in's.
    host.setBypassed (true);
    const auto wrapperOnly = countPerRun (1000);
    host.setBypassed (false);
    const auto full = countPerRun (1000);

    EXPECT_EQ (full, wrapperOnly);
}

TEST (HostParameters, EveryParameterReadsBackWhatTheHostSetAfterAStateRoundTrip)
{
    // One host sets the values and saves; another, loaded afresh, restores
    // each saved project in turn.
    HostHarness host, restored;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    ASSERT_TRUE (restored.isLoaded()) << restored.getError();
    ASSERT_TRUE (host.prepare (2));
    ASSERT_TRUE (restored.prepare (2));

    for (int round = 0; round < hostValueRounds(); ++round)
    {
        for (const auto& column : hostValueTable())
            findByName (host.plugin(), column.name)->setValueNotifyingHost (column.at (round));

        auto block = noiseBlock (2, 512, round);
        host.process (block);
        pumpMessages (20);

        juce::StringArray shown;
        for (const auto& column : hostValueTable())
            shown.add (findByName (host.plugin(), column.name)->getCurrentValueAsText());

        restored.setState (host.getState());

        const auto readsBack = [&]
        {
            for (const auto& column : hostValueTable())
                if (std::abs (findByName (restored.plugin(), column.name)->getValue() - column.at (round)) > 1.0e-6f)
                    return false;
            return true;
        };
        pumpMessagesUntil (readsBack, 3000);

        for (size_t i = 0; i < hostValueTable().size(); ++i)
        {
            const auto& column = hostValueTable()[i];
            auto* param = findByName (restored.plugin(), column.name);
            EXPECT_NEAR (param->getValue(), column.at (round), 1.0e-6f) << column.name << " round " << round;
            EXPECT_EQ (param->getCurrentValueAsText(), shown[(int) i]) << column.name << " round " << round;
        }
    }
}

TEST (HostParameters, SwitchesAndSteppedParametersTellTheHostTheirSteps)
{
    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();

    struct Case { const char* name; int steps; };
    const auto continuous = juce::AudioProcessor::getDefaultNumParameterSteps();
    for (const auto c : { Case { "Enabled", 2 }, Case { "Phase", 361 }, Case { "Mix", continuous }, Case { "Freq", continuous },
                          Case { "Res", continuous }, Case { "LFO Freq", continuous }, Case { "LFO %", continuous }, Case { "Warp", continuous } })
    {
        auto* param = findByName (host.plugin(), c.name);
        ASSERT_NE (param, nullptr) << c.name;
        EXPECT_EQ (param->getNumSteps(), c.steps) << c.name;
        EXPECT_EQ (param->isDiscrete(), c.steps != continuous) << c.name;
    }
}

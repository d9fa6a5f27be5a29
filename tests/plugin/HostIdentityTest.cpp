#include "support/HostHarness.h"
#include "support/RealtimeProbe.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace
{
    juce::File bundleBinary()
    {
        return HostHarness::bundle().getChildFile ("Contents/x86_64-linux/BV Fendril.so");
    }

    juce::AudioBuffer<float> sineBlock (int channels, int samples, float frequency = 441.0f)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) i / 48000.0f + (float) c));
        return buffer;
    }
}

TEST (HostIdentity, DescribesItselfToTheHost)
{
    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();

    const auto& d = host.description();
    EXPECT_EQ (d.name, "BV Fendril");
    EXPECT_EQ (d.manufacturerName, "Brevilon Software");
    EXPECT_EQ (d.version, "8.2.8");
    EXPECT_EQ (d.category, "Fx|Filter");
    EXPECT_EQ (d.pluginFormatName, "VST3");

    auto& p = host.plugin();
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "In");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Out");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.acceptsMidi());
}

TEST (HostIdentity, FactoryExportsTwoClassesWithMakerAndProductCodes)
{
    auto* handle = dlopen (bundleBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using ModuleEntryFunction = bool (*) (void*);
    using ModuleExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (*)();

    auto moduleEntry = reinterpret_cast<ModuleEntryFunction> (dlsym (handle, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<ModuleExitFunction> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getFactory, nullptr);

    // The Windows-only entry points have no counterpart on Linux.
    EXPECT_EQ (dlsym (handle, "InitDll"), nullptr);
    EXPECT_EQ (dlsym (handle, "ExitDll"), nullptr);

    ASSERT_TRUE (moduleEntry (handle));
    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Brevilon Software");

    juce::StringArray categories;
    for (int i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;
        ASSERT_EQ (factory->getClassInfo (i, &info), Steinberg::kResultOk);
        categories.add (info.category);
        EXPECT_STREQ (info.name, "BV Fendril");

        // Eight fixed bytes, then the maker code and the product code.
        EXPECT_EQ (juce::String (reinterpret_cast<const char*> (info.cid) + 8, 4), "Brvl");
        EXPECT_EQ (juce::String (reinterpret_cast<const char*> (info.cid) + 12, 4), "Fndr");
    }

    EXPECT_EQ (categories, juce::StringArray ({ "Audio Module Class", "Component Controller Class" }));

    factory->release();
    moduleExit();
    dlclose (handle);
}

TEST (HostIdentity, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    auto& p = host.plugin();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };

    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (HostIdentity, AudioPassesInStereoAndMono)
{
    for (const int channels : { 2, 1 })
    {
        HostHarness host;
        ASSERT_TRUE (host.isLoaded()) << host.getError();
        ASSERT_TRUE (host.prepare (channels));

        auto block = sineBlock (channels, 512);
        const auto original = block;

        host.process (block);

        for (int c = 0; c < channels; ++c)
            EXPECT_GT (block.getRMSLevel (c, 0, 512), 0.1f) << channels << " channels";
    }
}

TEST (HostIdentity, SteadyStateBlocksAllocateNothingInThePluginsOwnCode)
{
    HostHarness host;
    ASSERT_TRUE (host.isLoaded()) << host.getError();
    ASSERT_TRUE (host.prepare (2));

    auto block = sineBlock (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    const auto countPerBlock = [&] (int blocks)
    {
        for (int i = 0; i < 10; ++i) // warm up
            host.process (block, midi);

        const RealtimeProbe probe;
        for (int i = 0; i < blocks; ++i)
            host.process (block, midi);
        return probe.allocations();
    };

    // JUCE's wrapper and host side allocate a little on every call by
    // themselves. A bypassed block runs their code and none of the
    // plug-in's own, so the difference is what the plug-in allocates.
    host.setBypassed (true);
    const auto wrapperOnly = countPerBlock (200);
    host.setBypassed (false);
    const auto full = countPerBlock (200);

    EXPECT_EQ (full, wrapperOnly);
}

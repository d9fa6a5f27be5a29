/*
 * Exercises what a host sees of the processor: its identity, description, bus layouts, play head,
 * published rate and editor. Instances from createMain come out of the plug-in's creation function
 * and must be main ones; the processors named embedded are built directly and must behave as parts
 * of another plug-in. Each test makes its own instance, while rate and block size pass through
 * shared data that only the main instance may write.
 */
#include "editor/AP_Editor.h"
#include "dsp/FendrilProcessor.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>


namespace
{
    std::unique_ptr<InternalPlugin> createMain()
    {
        // The creation function returns a raw pointer that the caller owns, hence the wrap. A
        // processor of another type would turn the cast into null, which the first test asserts
        // against.
        return std::unique_ptr<InternalPlugin> (dynamic_cast<InternalPlugin*> (createPluginFilter()));
    }
}

TEST (InternalPlugin, CreationFunctionMakesAMainInstanceOfTheProduct)
{
    auto p = createMain();
    ASSERT_NE (p, nullptr);
    EXPECT_TRUE (p->mainInstance);
    EXPECT_EQ (p->getName(), "Fendril");

    FendrilProcessor embedded;
    EXPECT_FALSE (embedded.mainInstance);
}

TEST (InternalPlugin, ProgramsAndChannelNames)
{
    auto p = createMain();
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    // Validators refuse a program without a name.
    EXPECT_EQ (p->getProgramName (0), "BV Fendril");
    EXPECT_EQ (p->getInputChannelName (0), "1");
    EXPECT_EQ (p->getOutputChannelName (1), "2");
}

TEST (InternalPlugin, DescriptionForPluginLists)
{
    auto p = createMain();
    juce::PluginDescription d;
    p->fillInPluginDescription (d);

    EXPECT_EQ (d.name, "Fendril");
    EXPECT_EQ (d.fileOrIdentifier, "Fendril");
    EXPECT_EQ (d.pluginFormatName, "custom");
    EXPECT_EQ (d.manufacturerName, "Brevilon Software");
    EXPECT_EQ (d.category, "Native");
    EXPECT_EQ (d.version, "8.2.8");
    EXPECT_EQ (d.uniqueId, 2);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_FALSE (d.isInstrument);
}

TEST (InternalPlugin, RefusesAnEmptyMainBus)
{
    auto p = createMain();

    juce::AudioProcessor::BusesLayout empty;
    // A disabled bus exists but has no channels, whereas the second layout has no buses at all;
    // both must be refused.
    empty.inputBuses.add (juce::AudioChannelSet::disabled());
    empty.outputBuses.add (juce::AudioChannelSet::disabled());
    EXPECT_FALSE (p->checkBusesLayoutSupported (empty));

    juce::AudioProcessor::BusesLayout none;
    EXPECT_FALSE (p->checkBusesLayoutSupported (none));

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (p->checkBusesLayoutSupported (mono));
}

TEST (InternalPlugin, KeepsThePlayHeadWhenGivenNone)
{
    auto p = createMain();
    juce::AudioPlayHead* none = nullptr;

    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return {}; }
    } head;

    p->setPlayHead (&head);
    // Null must leave the earlier head in place, so the getter is compared with the address set
    // first.
    p->setPlayHead (none);
    EXPECT_EQ (p->getPlayHead(), &head);
}

TEST (InternalPlugin, MainInstancePublishesRateAndBlockSize)
{
    auto p = createMain();
    p->prepareToPlay (96000.0, 256);
    EXPECT_EQ (p->getSharedData().sampleRate.load(), 96000.0);
    EXPECT_EQ (p->getSharedData().blockSize.load(), 256);

    // Prepared after the main instance and with other values, so a rate published from here would
    // read 22050 instead of 96000.
    TestProcessor embedded (false);
    embedded.prepareToPlay (22050.0, 64);
    EXPECT_EQ (p->getSharedData().sampleRate.load(), 96000.0);
}

TEST (InternalPlugin, EditorWrapsTheProductPanel)
{
    auto p = createMain();
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
    ASSERT_NE (editor, nullptr);
    // The panel below the top bar, with a margin of 4 around it.
    EXPECT_EQ (editor->getWidth(), 508);
    EXPECT_EQ (editor->getHeight(), 346);
    auto* wrapper = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (wrapper, nullptr);
    // The content's 500 plus 4 at each side make up the editor's width of 508.
    EXPECT_EQ (wrapper->getContent()->getBounds(), juce::Rectangle<int> (4, 26, 500, 312));
}

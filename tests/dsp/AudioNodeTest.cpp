/*
 * Feeds blocks of ones through a node's gain stage, so each output sample is the gain applied to
 * it. Each block needs updateGains first, to work out the targets from the parameters, and then
 * applyGains, which ramps to them. The sample rate lives in shared data that outlasts a single
 * node, so tests that change it put 44100 back at the end.
 */
#include "dsp/AudioNode.h"

#include <gtest/gtest.h>

namespace
{
    juce::AudioBuffer<float> ones (int channels, int n)
    {
        juce::AudioBuffer<float> b (channels, n);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, n);
        return b;
    }

    void runBlock (AudioNode& node, juce::AudioBuffer<float>& b)
    {
        node.updateGains();
        node.applyGains (b);
    }
}

TEST (AudioNode, UnityAtTheCentreAndTheLawsShapeAtTheSides)
{
    struct Case { float pan, left, right; };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },
        { -100.0f, std::pow (10.0f, (6.0f - 3.0f / 0.99f) / 20.0f), 0.0f },
        { 100.0f, 0.0f, std::pow (10.0f, (6.0f - 3.0f / 0.99f) / 20.0f) },
    };

    for (const auto& c : cases)
    {
        AudioNode node;
        node.sharedData->sampleRate = 48000.0;
        node.pan->setRealValue (c.pan);

        auto b = ones (2, 512);
        runBlock (node, b); // the first block ramps in from silence
        b = ones (2, 512);
        runBlock (node, b);
        EXPECT_NEAR (b.getSample (0, 100), c.left, 1e-5f) << c.pan;
        EXPECT_NEAR (b.getSample (1, 100), c.right, 1e-5f) << c.pan;
    }
}

TEST (AudioNode, RampsOverTenMillisecondsAndJumpsAtTheNextBlock)
{
    AudioNode node;
    node.sharedData->sampleRate = 48000.0;

    auto b = ones (2, 256);
    runBlock (node, b);
    // Ten milliseconds at 48000 Hz are 480 samples, so a block of 256 gets 256 / 480 = 0.533 of
    // the way; its last sample is at 0.531.
    EXPECT_NEAR (b.getSample (0, 255), 255.0f / 256.0f * (256.0f / 480.0f), 1e-4f);

    b = ones (2, 256);
    runBlock (node, b);
    EXPECT_FLOAT_EQ (b.getSample (0, 0), 1.0f) << "the next block starts at the target";

    node.mute->setRealValue (1.0f);
    b = ones (2, 512);
    runBlock (node, b);
    EXPECT_NEAR (b.getSample (0, 0), 1.0f, 1e-6f);
    // A block of 512 is longer than 480 samples, so the fade from 1 to 0 stretches over all of it,
    // leaving 12 / 512 = 0.023 at sample 500.
    EXPECT_NEAR (b.getSample (0, 500), 12.0f / 512.0f, 1e-5f) << "the ramp spans the block";
    b = ones (2, 64);
    runBlock (node, b);
    EXPECT_EQ (b.getMagnitude (0, 64), 0.0f);

    node.sharedData->sampleRate = 44100.0;
}

TEST (AudioNode, MonoClearAndSolo)
{
    AudioNode node;
    node.sharedData->sampleRate = 48000.0;
    node.volume->setRealValue (-6.0f);
    node.solo->setRealValue (1.0f);

    auto mono = ones (1, 600);
    runBlock (node, mono);
    mono = ones (1, 64);
    runBlock (node, mono);
    EXPECT_NEAR (mono.getSample (0, 10), std::pow (10.0f, -6.0f / 20.0f), 1e-5f);

    auto cleared = ones (2, 64);
    cleared.clear();
    runBlock (node, cleared);
    // Asking a buffer for a write pointer resets its cleared flag, so the node has to leave a
    // silent block alone.
    EXPECT_TRUE (cleared.hasBeenCleared());

    node.sharedData->sampleRate = 0.0;
    auto untouched = ones (2, 64);
    // Without a sample rate there is no ramp length; the block passes unchanged, even at -6 dB.
    runBlock (node, untouched);
    EXPECT_EQ (untouched.getSample (0, 0), 1.0f);
    node.sharedData->sampleRate = 44100.0;
}

TEST (AudioNode, StateRoundTrip)
{
    juce::ValueTree tree ("state");
    {
        AudioNode node;
        node.volume->setRealValue (-12.0f);
        node.pan->setRealValue (25.0f);
        node.mute->setRealValue (1.0f);
        node.saveState (tree);
    }

    AudioNode restored;
    restored.loadState (tree);
    EXPECT_FLOAT_EQ (restored.volume->getRealValue(), -12.0f);
    EXPECT_FLOAT_EQ (restored.pan->getRealValue(), 25.0f);
    EXPECT_FLOAT_EQ (restored.mute->getRealValue(), 1.0f);
    // Three parameters were changed but four children are saved, so one left at its default is
    // stored too.
    EXPECT_EQ (tree.getNumChildren(), 4);
}

/*
 * Checks a spectrum view without a window or a running message loop. Test tones go into a
 * processor, the view's fade is stepped by hand with times counted from the processor's last
 * block, and the view is then painted into an image whose pixels are examined. Drawing tests keep
 * to that order: feed, step the fade, take the snapshot. Passing the time in as an argument keeps
 * the fade independent of how fast the machine runs.
 */
#include "core/Shared.h"
#include "dsp/FFTProcessor.h"
#include "editor/FFTGraphView.h"
#include "support/SineFeeder.h"

#include <gtest/gtest.h>

namespace
{
    struct HostHead : juce::AudioPlayHead
    {
        // Returns a filled Optional whose position carries only default values, so a caller sees
        // that a position exists but finds no tempo or time in it.
        juce::Optional<PositionInfo> getPosition() const override { return PositionInfo(); }
    };

    /** Snapshots land beside the test binary, for people to look at. */
    void save (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("snapshots");
        folder.createDirectory();
        juce::FileOutputStream out (folder.getChildFile (name));
        if (out.openedOk())
        {
            // A FileOutputStream on an existing file starts at its end. Without the rewind and the
            // truncation, a second run would append its PNG behind the old one.
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }

    /** The topmost row of column x whose alpha exceeds the threshold (height when none). */
    int topOfColumn (const juce::Image& image, int x, int alphaThreshold)
    {
        // Rows count downwards from the top, so a smaller result means a higher curve. An empty
        // column gives the height, which can't pass as a peak.
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > alphaThreshold)
                return y;
        return image.getHeight();
    }

    struct Scene
    {
        Scene()
        {
            processor.setPlayHead (&head);
            processor.prepareToPlay (48000.0, 512);
        }

        // Declared before the processor, which is handed its address: members are destroyed in
        // reverse order, so the head outlives its user.
        HostHead head;
        FFTProcessor processor;
        SineFeeder feeder;
    };
}

TEST (FFTGraphView, SizesBandsAndDrift)
{
    Scene s;
    FFTGraphView view (s.processor);
    EXPECT_EQ (view.getWidth(), 300);
    EXPECT_EQ (view.getHeight(), 300);
    // 300 less a margin of 2 pixels on each side.
    EXPECT_EQ (view.getImage().getWidth(), 296) << "the trail image follows the view's inner area";

    bool self = true, children = true;
    view.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // 640 and 641 lie on either side of a step: one more pixel of width doubles the bands from 256
    // to 512.
    for (const auto& [width, bands] : std::vector<std::pair<int, int>> { { 300, 128 }, { 640, 256 }, { 641, 512 } })
        EXPECT_EQ (FFTGraphView::bandCountForWidth (width), bands) << width;

    EXPECT_EQ (FFTGraphView::driftForSize (1000, 600), juce::Point<int> (5, 7));
    EXPECT_EQ (FFTGraphView::driftForSize (300, 200), juce::Point<int> (2, 3));
}

TEST (FFTGraphView, EachViewCountsItselfInAsAReaderWhileItExists)
{
    Scene s;
    EXPECT_FALSE (s.processor.hasReaders());
    {
        // The inner view goes first, so a plain flag cleared by its destructor would fail the
        // check after the inner scope; readers have to be counted.
        FFTGraphView first (s.processor);
        {
            FFTGraphView second (s.processor);
            EXPECT_TRUE (s.processor.hasReaders());
        }
        EXPECT_TRUE (s.processor.hasReaders()) << "one view is still there";
    }
    EXPECT_FALSE (s.processor.hasReaders());
}

TEST (FFTGraphView, FadeRisesInTenTicksAndFallsInTwenty)
{
    Scene s;
    FFTGraphView view (s.processor);
    s.feeder.feed (s.processor, 1000.0, 512);
    const auto fed = s.processor.getLastBlockTime();

    // Each tick adds 10, so tick 10 reaches 100; ticks 11 and 12 check that the level stays there.
    // 50 ms after the last block still counts as active.
    for (int tick = 1; tick <= 12; ++tick)
    {
        view.advanceFade (fed + 50);
        EXPECT_TRUE (view.isActive());
        EXPECT_EQ (view.getLevel(), std::min (100.0f, 10.0f * (float) tick));
    }

    // At 101 ms the view is inactive and loses 5 a tick: 95 after the first, 0 after the
    // twentieth. The last two ticks check that it doesn't go negative.
    for (int tick = 1; tick <= 22; ++tick)
    {
        view.advanceFade (fed + 101);
        EXPECT_FALSE (view.isActive());
        EXPECT_EQ (view.getLevel(), std::max (0.0f, 100.0f - 5.0f * (float) tick));
    }
}

TEST (FFTGraphView, DrawsTheSpectrumAndFadesToGrey)
{
    Scene s;
    FFTGraphView view (s.processor);
    view.setSize (400, 300);
    const auto width = view.getWidth(), height = view.getHeight();

    // A 1 kHz tone with the fade at full level.
    juce::Image live;
    for (int paint = 0; paint < 6; ++paint)
    {
        s.feeder.feed (s.processor, 1000.0, 8192);
        view.advanceFade (s.processor.getLastBlockTime());
        live = view.createComponentSnapshot (view.getLocalBounds());
    }
    save (live, "FFTGraphView-live.png");
    ASSERT_EQ (live.getWidth(), width);

    // The curve is high at 1 kHz and low at 15 kHz.
    const auto bands = FFTGraphView::bandCountForWidth (width);
    // Maps a frequency to its column by its share of the mel range from 20 Hz to 20 kHz, within
    // the 2 pixel margins. At width 400, 20 Hz lands on column 2 and 20 kHz on 398.
    auto columnOf = [&] (double hz)
    {
        const auto lo = hzToMel (20.0f), hi = hzToMel (20000.0f);
        const auto band = (hzToMel ((float) hz) - lo) / (hi - lo) * (float) bands;
        return 2 + juce::roundToInt (band / (float) bands * (float) (width - 4));
    };
    const auto peakTop = topOfColumn (live, columnOf (1000.0), 40);
    const auto quietTop = topOfColumn (live, columnOf (15000.0), 40);
    EXPECT_LT (peakTop, height / 2) << "the 1 kHz peak reaches the upper half";
    EXPECT_GT (quietTop, peakTop + height / 4) << "15 kHz stays low";

    int opaque = 0;
    float mostSaturated = 0.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto c = live.getPixelAt (x, y);
            if (c.getAlpha() > 40)
            {
                ++opaque;
                mostSaturated = std::max (mostSaturated, c.getSaturation());
            }
        }
    EXPECT_GT (opaque, width * 10) << "the fill under the curve and the trails";
    EXPECT_GT (mostSaturated, 0.4f) << "coloured while audio arrives";

    // The audio stops: the level falls, the trails turn grey and fade away.
    const auto stopped = s.processor.getLastBlockTime() + 1000;
    juce::Image afterwards;
    // Thirty ticks at 5 each take away up to 150, more than the full 100, so the level ends at 0
    // wherever it started.
    for (int paint = 0; paint < 30; ++paint)
    {
        view.advanceFade (stopped);
        afterwards = view.createComponentSnapshot (view.getLocalBounds());
        if (paint == 3)
            save (afterwards, "FFTGraphView-fading.png");
    }
    EXPECT_EQ (view.getLevel(), 0.0f);

    int strongest = 0, colourful = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto c = afterwards.getPixelAt (x, y);
            strongest = std::max (strongest, (int) c.getAlpha());
            // Grey means nearly equal channels, with a difference of 2 allowed between neighbours.
            // Fully transparent pixels are left out, as their colour can't be seen.
            if (c.getAlpha() > 0 && (std::abs (c.getRed() - c.getGreen()) > 2 || std::abs (c.getGreen() - c.getBlue()) > 2))
                ++colourful;
        }
    EXPECT_LT (strongest, 10) << "faded";
    EXPECT_EQ (colourful, 0) << "grey";
}

// The trails fade by the view's own pass over the pixels: to the bit what
// JUCE's own pass gives, for the decay and the ends of the range.
TEST (FFTGraphView, TheFadeOfTheTrailsIsJucesAlphaMultiplication)
{
    // The fixed seed gives the same pixels on every run, so a mismatch can be reproduced.
    juce::Random random (48);
    juce::Image image (juce::Image::ARGB, 67, 31, false);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));

    for (const auto factor : { 0.85f, 0.0f, 1.0f, 0.5f, 0.999f })
    {
        // Image is a handle to shared pixels, so real copies are needed: with plain assignment
        // both fades would work on the same data, and on the source for the next factor.
        auto expected = image.createCopy(), faded = image.createCopy();
        expected.multiplyAllAlphas (factor);
        FFTGraphView::multiplyAlphas (faded, factor);

        int differing = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                differing += faded.getPixelAt (x, y) == expected.getPixelAt (x, y) ? 0 : 1;
        EXPECT_EQ (differing, 0) << "factor " << factor;
    }
}

TEST (FFTGraphView, TinyViewPaintsNothing)
{
    Scene s;
    FFTGraphView view (s.processor);
    view.setSize (40, 40);
    // Audio is waiting and the fade has begun, so neither silence nor a zero level can explain the
    // empty picture.
    s.feeder.feed (s.processor, 1000.0, 8192);
    view.advanceFade (s.processor.getLastBlockTime());

    const auto snapshot = view.createComponentSnapshot (view.getLocalBounds());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (snapshot.getPixelAt (x, y).getAlpha(), 0);
    EXPECT_EQ (s.processor.getNumQueued(), 8192) << "no spectrum was taken";
}

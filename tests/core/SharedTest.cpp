/*
 * Pins the values that the shared folders, the frequency ranges and the small conversion helpers
 * must give. The folder test compares finished paths against a temporary home. The range tests
 * drive JUCE ranges both ways between Hz or switch values and positions from 0 to 1, against fixed
 * numbers or against each other. No test changes a shared range: the one that needs other ends
 * works on a copy.
 */
#include "core/Shared.h"

#include <gtest/gtest.h>

TEST (SharedFolders, LieBelowTheRoamingFolderOfTheTestHome)
{
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}));
    // ASSERT rather than EXPECT: without a temporary home the comparisons below have no base, so
    // the test ends here.
    ASSERT_TRUE (home.isDirectory()) << "tests run with a temporary XDG_CONFIG_HOME";

    const auto maker = home.getChildFile ("Application Support/Brevilon Software");
    EXPECT_EQ (userSupportFolder, maker);
    EXPECT_EQ (midiMapsFolder, maker.getChildFile ("Midi Maps"));
    EXPECT_EQ (settingsFolder, maker.getChildFile ("Settings"));
    EXPECT_EQ (presetsFolder, maker.getChildFile ("Presets"));
    EXPECT_EQ (mediaDownloadsFolder, maker.getChildFile ("Downloads/API/Media"));
    EXPECT_EQ (sampleBanksFolder, maker.getChildFile ("SampleBanks"));

    // The machine-wide folder is never the root and never under /opt.
    EXPECT_TRUE (commonSupportFolder.getFullPathName().endsWith ("Application Support/Brevilon Software"));
    // Two parents up strips both "Brevilon Software" and "Application Support", leaving the base
    // folder they were added to.
    EXPECT_NE (commonSupportFolder.getParentDirectory().getParentDirectory(), juce::File ("/"));
    EXPECT_FALSE (commonSupportFolder.getFullPathName().startsWith ("/opt"));
    EXPECT_EQ (commonPresetsFolder, commonSupportFolder.getChildFile ("Presets"));
}

TEST (SharedRanges, ConversionTable)
{
    struct Case
    {
        const juce::NormalisableRange<float>* range;
        bool toNormalised;
        float input, expected, tolerance;
    };

    // Position 0 gives 20 Hz on the mel range, yet 20 Hz gives 0.0083, so its two directions are
    // not inverses. The spectrum range starts at 39.98 Hz, and lower input such as 20 or 30 Hz
    // must give exactly 0. A tolerance of 0 asks for an exact match.
    const Case cases[] = {
        { &melSpectrumRange, true, 20.0f, 0.0083178f, 1e-6f },
        { &melSpectrumRange, true, 20000.0f, 1.0f, 1e-6f },
        { &melSpectrumRange, false, 0.0f, 20.0f, 1e-3f },
        { &melSpectrumRange, false, 1.0f, 20000.0f, 0.05f },
        { &spectrumRange, false, 0.0f, 39.98f, 1e-3f },
        { &spectrumRange, false, 0.25f, 132.36f, 0.01f },
        { &spectrumRange, false, 0.5f, 651.82f, 0.01f },
        { &spectrumRange, false, 0.75f, 3573.0f, 0.5f },
        { &spectrumRange, false, 1.0f, 20000.0f, 1e-3f },
        { &spectrumRange, true, 20.0f, 0.0f, 0.0f },
        { &spectrumRange, true, 30.0f, 0.0f, 0.0f },
        { &buttonRange, false, 0.5f, 1.0f, 0.0f },
        { &buttonRange, false, 0.49f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Only the way from a position to a value is snapped to a legal value.
        const auto out = c.toNormalised ? c.range->convertTo0to1 (c.input) : c.range->snapToLegalValue (c.range->convertFrom0to1 (c.input));
        EXPECT_NEAR (out, c.expected, c.tolerance) << "input " << c.input;
    }
}

TEST (SharedRanges, MelPairRoundTripComesBackHigher)
{
    struct Case { float hz, back, tolerance; };
    // The upward shift is kept on purpose by these numbers: it shrinks from 20.4 Hz at 20 Hz to
    // nothing at 20000 Hz.
    const Case cases[] = { { 20.0f, 40.4f, 0.1f }, { 100.0f, 121.9f, 0.1f }, { 1000.0f, 1035.7f, 0.1f },
                           { 8000.1f, 8063.1f, 0.5f }, { 20000.0f, 20000.0f, 0.1f } };

    for (const auto& c : cases)
        EXPECT_NEAR (melSpectrumRange.convertFrom0to1 (melSpectrumRange.convertTo0to1 (c.hz)), c.back, c.tolerance) << c.hz;

    EXPECT_NEAR (spectrumRange.convertTo0to1 (spectrumRange.convertFrom0to1 (0.5f)), 0.5f, 1e-5f);
}

TEST (SharedRanges, TheInvertibleMelRangeTakesEveryPositionBackToItself)
{
    float worst = 0.0f, worstAt = 0.0f;
    for (int i = 0; i <= 20000; ++i)
    {
        const auto x = (float) i / 20000.0f;
        const auto hz = melSpectrumInvertibleRange.snapToLegalValue (melSpectrumInvertibleRange.convertFrom0to1 (x));
        // Compared exactly, since both ranges must give the same Hz for a position; only the way
        // back may differ.
        ASSERT_EQ (hz, melSpectrumRange.snapToLegalValue (melSpectrumRange.convertFrom0to1 (x))) << "the same way to Hz at " << x;

        // Keeps just the largest error and its position, so a failure reports one line instead of
        // up to 20001.
        if (const auto error = std::abs (melSpectrumInvertibleRange.convertTo0to1 (hz) - x); error > worst)
        {
            worst = error;
            worstAt = x;
        }
    }

    EXPECT_LE (worst, 1.0e-6f) << "at " << worstAt;
    EXPECT_EQ (melSpectrumInvertibleRange.convertTo0to1 (20.0f), 0.0f);
    EXPECT_EQ (melSpectrumInvertibleRange.convertTo0to1 (20000.0f), 1.0f);
    EXPECT_NEAR (melSpectrumInvertibleRange.convertFrom0to1 (melSpectrumInvertibleRange.convertTo0to1 (500.0f)), 500.0f, 1.0e-3f);
}

TEST (SharedRanges, OtherEndsDoNotChangeTheMapping)
{
    auto moved = melSpectrumRange;
    moved.start = 100.0f;
    moved.end = 5000.0f;
    // JUCE hands a range's current ends to its conversion functions, so equal results show that
    // these functions ignore them.
    EXPECT_EQ (moved.convertTo0to1 (1000.0f), melSpectrumRange.convertTo0to1 (1000.0f));
    EXPECT_EQ (moved.convertFrom0to1 (0.3f), melSpectrumRange.convertFrom0to1 (0.3f));

    EXPECT_EQ (convertSpectrumNormalized (0.0f, 1.0f, 1000.0f), convertSpectrumNormalized (20.0f, 20000.0f, 1000.0f));
    EXPECT_EQ (convertSpectrumFullRange (0.0f, 1.0f, 0.4f), convertSpectrumFullRange (20.0f, 20000.0f, 0.4f));
}

TEST (SharedHelpers, ScalesAndFileTypes)
{
    EXPECT_NEAR (hzToMel (1000.0f), 999.99f, 0.1f);
    EXPECT_NEAR (melToHz (hzToMel (440.0f)), 440.0f, 1e-2f);
    EXPECT_NEAR (logPositionToProportion (1.0), 1.0, 1e-12);
    EXPECT_NEAR (proportionToLogPosition (logPositionToProportion (0.4)), 0.4, 1e-12);
    // Zero must come out as exactly 0, not as the infinity a plain logarithm would give.
    EXPECT_EQ (proportionToLogPosition (0.0), 0.0);

    EXPECT_EQ (audioFileExtensions, juce::StringArray ({ ".wav", ".aif", ".aiff", ".flac", ".mp3" }));
    EXPECT_EQ (imageFileExtensions, juce::StringArray ({ ".jpg", ".jpeg", ".png" }));
}

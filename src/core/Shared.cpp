/*
 * Defines the folders, value ranges and extension lists that the program shares. The conversions
 * map frequencies between 20 and 20000 Hz to proportions from 0 to 1 and back, on a logarithmic or
 * a mel scale, and the range objects tie them together in pairs. Building the folder paths creates
 * nothing on disk.
 */
#include "core/Shared.h"

#include "platform/SystemPaths.h"

#include <cmath>

// Initialised in this order: each folder is built from one defined above it.
const juce::File commonSupportFolder  = SystemPaths::machineAppData().getChildFile ("Application Support").getChildFile ("Brevilon Software");
const juce::File commonPresetsFolder  = commonSupportFolder.getChildFile ("Presets");
const juce::File userSupportFolder    = SystemPaths::roamingAppData().getChildFile ("Application Support").getChildFile ("Brevilon Software");
const juce::File downloadsFolder      = userSupportFolder.getChildFile ("Downloads");
const juce::File mediaDownloadsFolder = downloadsFolder.getChildFile ("API").getChildFile ("Media");
const juce::File settingsFolder       = userSupportFolder.getChildFile ("Settings");
const juce::File layoutsFolder        = userSupportFolder.getChildFile ("Layouts");
const juce::File midiMapsFolder       = userSupportFolder.getChildFile ("Midi Maps");
const juce::File testsFolder          = userSupportFolder.getChildFile ("Tests");
const juce::File updatesFolder        = userSupportFolder.getChildFile ("Updates");
const juce::File libraryFolder        = userSupportFolder.getChildFile ("Library");
const juce::File presetsFolder        = userSupportFolder.getChildFile ("Presets");
const juce::File sampleBanksFolder    = userSupportFolder.getChildFile ("SampleBanks");

namespace
{
    constexpr float melOf20kHz = 3816.91357421875f;
    constexpr float melOf20Hz = 31.748415f;
    constexpr float melSpan = 3785.165f; // mel (20000) - mel (20)

    constexpr float spectrumLow = 20.0f;
    constexpr float spectrumSpan = 19980.0f;
}

// The first two arguments are the range's ends and are ignored, since the constants above hold
// them. A proportion of 0 gives b = 10, c = 0.001 and so about 40 Hz; 0.5 gives about 652 Hz and 1
// gives 20000 Hz.
float convertSpectrumFullRange (float, float, float proportion)
{
    const auto a = juce::jlimit (0.0f, 1.0f, proportion);
    const auto e = (float) ((double) a * 3.0 + 1.0);
    const auto b = std::pow (10.0f, e);
    const auto c = juce::jlimit (0.0, 1.0, ((double) b + (double) b) / 20000.0);
    return (float) c * spectrumSpan + spectrumLow;
}

// Undoes convertSpectrumFullRange: 652 Hz gives about 0.5. Frequencies below about 40 Hz all give
// 0.
float convertSpectrumNormalized (float, float, float hz)
{
    auto a = (hz - spectrumLow) / spectrumSpan;
    a = a < 0.0f ? 0.0f : std::min (a, 1.0f);

    const auto b = (std::log10 ((double) a * 20000.0 * 0.5) - 1.0) / 3.0;
    if (! (b >= 0.0)) // negative, or -inf for a == 0
        return 0.0f;

    return (float) std::min (b, 1.0);
}

// Spaces proportions evenly in mel: 0 gives about 20 Hz, 0.5 about 3160 Hz and 1 about 20000 Hz.
float convertSpectrumFullRange_Mel (float, float, float proportion)
{
    return (std::pow (10.0f, (proportion * melSpan + melOf20Hz) / 2595.0f) - 1.0f) * 700.0f;
}

// Counts from 0 mel, so 20 Hz gives about 0.0083 and 20000 Hz gives about 1.
float convertSpectrumNormalized_Mel (float, float, float hz)
{
    return std::log10 (hz / 700.0f + 1.0f) * 2595.0f / melOf20kHz;
}

// Counts from the mel value of 20 Hz, so 20 Hz gives about 0 and this undoes
// convertSpectrumFullRange_Mel; the result is held within 0 to 1.
float convertSpectrumFullRangeInverse_Mel (float, float, float hz)
{
    const auto mel = 2595.0 * std::log10 ((double) hz / 700.0 + 1.0);
    return (float) juce::jlimit (0.0, 1.0, (mel - (double) melOf20Hz) / (double) melSpan);
}

float buttonSnap (float, float, float value)
{
    return value >= 0.5f ? 1.0f : 0.0f;
}

// Without conversion functions the range is linear, and buttonSnap turns each value into 0 or 1.
const juce::NormalisableRange<float> buttonRange (0.0f, 1.0f, nullptr, nullptr, buttonSnap);
const juce::NormalisableRange<float> spectrumRange (20.0f, 20000.0f, convertSpectrumFullRange, convertSpectrumNormalized, nullptr);
const juce::NormalisableRange<float> melSpectrumRange (20.0f, 20000.0f, convertSpectrumFullRange_Mel, convertSpectrumNormalized_Mel, nullptr);
const juce::NormalisableRange<float> melSpectrumInvertibleRange (20.0f, 20000.0f, convertSpectrumFullRange_Mel, convertSpectrumFullRangeInverse_Mel, nullptr);

const juce::StringArray audioFileExtensions = []
{
    juce::StringArray list;
    list.ensureStorageAllocated (8);
    list.addArray (juce::StringArray { ".wav", ".aif", ".aiff", ".flac", ".mp3" });
    return list;
}();

const juce::StringArray imageFileExtensions { ".jpg", ".jpeg", ".png" };

float hzToMel (float hz)  { return 2595.0f * std::log10 (hz / 700.0f + 1.0f); }
float melToHz (float mel) { return 700.0f * (std::pow (10.0f, mel / 2595.0f) - 1.0f); }

double logPositionToProportion (double x)
{
    return juce::jlimit (0.0, 1.0, std::pow (10.0, 3.0 * x + 1.0) * 2.0 / 20000.0);
}

double proportionToLogPosition (double p)
{
    const auto v = (std::log10 (p * 20000.0 * 0.5) - 1.0) / 3.0;
    // For p == 0 the logarithm is -inf, which fails the test and gives 0, as does any p below
    // 0.001.
    return v >= 0.0 ? std::min (v, 1.0) : 0.0;
}

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's fixed places on disk, ready-made parameter ranges, file-type
// lists and frequency-scale helpers. They are built once when the module loads
// and never change, so any thread may read them.

//==============================================================================
// Support folders. Defining them creates nothing on disk: whoever writes into a
// folder creates it first.
extern const juce::File commonSupportFolder;   // machine-wide data / Application Support / Brevilon Software
extern const juce::File commonPresetsFolder;
extern const juce::File userSupportFolder;     // the maker folder, in the user's roaming data
extern const juce::File downloadsFolder;
extern const juce::File mediaDownloadsFolder;
extern const juce::File settingsFolder;
extern const juce::File layoutsFolder;
extern const juce::File midiMapsFolder;
extern const juce::File testsFolder;
extern const juce::File updatesFolder;
extern const juce::File libraryFolder;
extern const juce::File presetsFolder;
extern const juce::File sampleBanksFolder;

//==============================================================================
// Range remap functions. Each ignores the start and end it is given and uses its
// own fixed constants, so changing a range's ends never changes the mapping.
float convertSpectrumFullRange (float start, float end, float proportion);
float convertSpectrumNormalized (float start, float end, float hz);
float convertSpectrumFullRange_Mel (float start, float end, float proportion);
float convertSpectrumNormalized_Mel (float start, float end, float hz);
float buttonSnap (float start, float end, float value);

// The exact inverse of convertSpectrumFullRange_Mel: where a frequency becomes a
// host's (or a widget's) position, so that a position taken to Hz and back stays
// where it was. convertSpectrumNormalized_Mel is not that inverse; the product's
// cutoff relies on the pair as it is.
float convertSpectrumFullRangeInverse_Mel (float start, float end, float hz);

extern const juce::NormalisableRange<float> buttonRange;
extern const juce::NormalisableRange<float> spectrumRange;
extern const juce::NormalisableRange<float> melSpectrumRange;
extern const juce::NormalisableRange<float> melSpectrumInvertibleRange; // mel, with the exact inverse

//==============================================================================
extern const juce::StringArray audioFileExtensions;
extern const juce::StringArray imageFileExtensions;

//==============================================================================
float hzToMel (float hz);
float melToHz (float mel);
double logPositionToProportion (double x);
double proportionToLogPosition (double p);

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two faces of the interface's one typeface family, Poppins SemiBold
    upright and italic, loaded from the font data built into the plug-in.

    Held through juce::SharedResourcePointer: every skin of the process shares
    one pair, made by the first skin and released with the last. */
class SkinTypefaces
{
public:
    SkinTypefaces();
    ~SkinTypefaces();

    /** The italic face for italic fonts, the upright face for all others,
        whatever family, style or weight the font asks for. */
    juce::Typeface::Ptr forFont (const juce::Font&) const;

    const juce::Typeface::Ptr regular, italic;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkinTypefaces)
};

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** The skin's colour scheme: the palette colours 10000..10034 derived from one
    seed colour, a saturation and a contrast, and the colours that JUCE's own
    widget colour ids get from them.

    A plain value: deriving it touches no look-and-feel, so the rules can be
    checked and benchmarked on their own. StyleSheet registers the result. */
class SkinPalette
{
public:
    /** The palette ids. Other code refers to them by number, so the numbers
        never change; the gaps (10003, 10004, 10011..10016, 10018, 10019) are
        not part of the palette. */
    enum ColourIds
    {
        backgroundColourId          = 10000, // panels, editors and pages
        raisedColourId              = 10001, // raised surfaces; gradient partner of 10000 and 10002
        contrastColourId            = 10002, // outlines, focused outlines, gradient ends
        accentColourId              = 10005, // highlights, handles, titles
        textColourId                = 10006, // text, strokes and icon lines
        greyTextColourId            = 10007,
        translucentTextColourId     = 10008,
        textAccentColourId          = 10009,
        strongTextAccentColourId    = 10010,
        raisedShadowColourId        = 10017,
        controlColourId             = 10020, // knobs, buttons, boxes, title strips
        themeColourId               = 10021, // brightness >= 0.5 marks the light theme
        seedColourId                = 10022, // the user's seed, as given
        hyperlinkColourId           = 10023,
        redColourId                 = 10024,
        greenColourId               = 10025,
        blueColourId                = 10026,
        greyColourId                = 10027,
        muteColourId                = 10028, // the channel strip's "Mute"
        soloColourId                = 10029, // the channel strip's "Solo"
        orangeRedColourId           = 10030,
        accentShadeColourId         = 10031,
        accentMixColourId           = 10032,
        whiteColourId               = 10033,
        fieldColourId               = 10034  // list, field and graph backgrounds
    };

    static constexpr int firstId = 10000, lastId = 10034;

    struct Entry
    {
        int id;
        juce::Colour colour;
    };

    /** The scheme that a new skin starts with: a dark sky blue. */
    static juce::Colour defaultSeed();

    /** Derives the whole palette. The saturation acts within 0.05..0.25; a
        saturation or contrast that is not a finite number acts as 0. */
    static SkinPalette derive (juce::Colour seed, float saturation, float contrast);

    /** True for the ids that belong to the palette. */
    static bool isPaletteId (int id) noexcept;

    /** A palette colour; transparent black for an id outside the palette. */
    juce::Colour operator[] (int id) const noexcept;

    /** True when the seed's brightness is at least 0.5. */
    bool isLight() const noexcept { return light; }

    /** Every palette colour, in the order the skin registers them. */
    std::vector<Entry> getPaletteColours() const;

    /** The colours for JUCE's widget colour ids (text buttons, sliders, combo
        boxes, popup menus, text editors ...) that follow from the palette. */
    std::vector<Entry> getWidgetColours() const;

private:
    void set (int id, juce::Colour c) noexcept;

    std::array<juce::Colour, (size_t) (lastId - firstId + 1)> colours {};
    bool light = false;
};

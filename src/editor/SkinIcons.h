#pragma once

#include "editor/SkinPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The skin's 83 small vector pictures, drawn in code and numbered 0..82.

    Users take an icon by its number (StyleSheet::getIcon) and draw it scaled to
    fit, hand it to a button or menu item, or copy it. Some icons are drawn in
    palette colours, so the skin builds them again at every scheme change; the
    others keep fixed colours. `build` sets each icon's path and those of its
    stroke thickness, stroke fill and fill that the icon defines; properties an
    icon leaves open keep what a user last gave them. */
class SkinIcons
{
public:
    enum Index
    {
        knob, knobOn, lightning, disc, discOn, ring, ringOn, layers, play, pause,               //  0..9
        playOn, playInactive, downloadToBar, stop, skipToEnd, skipToStart, stopOn, upload,     // 10..17
        download, folderAdd, share, close, refreshGreen, refresh, refreshYellow, targetWhite,  // 18..25
        target, targetYellow, forbidden, mute, axes, axesGold, swap, fastForward,              // 26..33
        fastForwardOn, rewind, rewindOn, window, list, listGold, menu, cards, cardsOn,         // 34..42
        arrowUp, arrowRight, arrowUpGold, arrowDown, arrowDownGold, home, homeGold, star,      // 43..50
        keys, speaker, grid, plus, smallCross, folder, document, padlock, dollar, check,       // 51..60
        search, searchAdd, camera, cloud, page, person, envelope, faders, noise, sine,         // 61..70
        colourSquare, gear, circularArrow, levels, empty,                                      // 71..75
        lowPass, highPass, bandPass, notch, stepDown, stepUp, narrowBand,                      // 76..82
        numIcons
    };

    SkinIcons();
    ~SkinIcons();

    /** Builds every icon in the palette's colours; `glyphTypeface` draws the "$". */
    void build (const SkinPalette&, juce::Typeface::Ptr glyphTypeface);

    /** The icon at an index; an index outside 0..82 gives an empty icon. */
    juce::DrawablePath& operator[] (int index) noexcept;

private:
    std::array<juce::DrawablePath, numIcons> icons;
    juce::DrawablePath outOfRange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkinIcons)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Painting routines that the skin and several widgets share. They take their
// colours from the component they paint, so they follow the component's own
// (hue-shifted) colours and fall back to the skin's.

/** The component's colour for an id: its own colour when set, otherwise its
    look-and-feel's, otherwise the default look-and-feel's; transparent black
    when nobody has it (no assertion). */
juce::Colour findSkinColour (const juce::Component&, int colourId);

/** As findSkinColour, without the component's own colour: its look-and-feel's,
    otherwise the default look-and-feel's, otherwise transparent black. */
juce::Colour findLookAndFeelColour (const juce::Component&, int colourId);

/** A thin frame in a radial gradient of the control colour (10020), brighter
    while the mouse is over the control and brighter still while it has the
    keyboard focus. Nothing for components under 8 pixels wide or high. */
void paintControlBackground (juce::Graphics&, juce::Component&);

/** The body of a raised panel: the rounded area (corner 4) filled with a
    horizontal gradient from the raised colour (10001) to a darker form of
    it, and framed 1 pixel wide in the outline colour (10002), both ends
    turned in hue a little more the wider the component. */
void paintRaisedBox (juce::Graphics&, juce::Component&);

/** A faint gloss along the top and left inner edges, from the text colour (10006). */
void paintPanelBackground (juce::Graphics&, juce::Component&);

/** The up and down marks of a combo box, in the square at the component's right end. */
void paintComboArrows (juce::Graphics&, juce::Component&);

/** The text with its first character in upper case. */
juce::String capitaliseFirstLetter (const juce::String&);

/** What a label shows: one "*" per character when its component name contains
    "password" (in any case), unless the text is exactly one of the sign-in
    form's placeholders ("password", "password (confirm)"); the text otherwise. */
juce::String labelTextToShow (const juce::String& componentName, const juce::String& text);

/** The user area of the display nearest to the component's centre, or the
    top-level component's screen bounds where JUCE reports no display. */
juce::Rectangle<int> findUserArea (const juce::Component&);

/** The user area of the display flagged as main; empty where JUCE reports no
    main display (no X server, for example). */
juce::Rectangle<int> findMainUserArea();

/** The text colour moved toward white (over a dark background) or black (over
    a light one) just far enough that its perceived brightness differs from
    the background's by `minimumDifference` and that, laid over the
    background, it stands out by a contrast ratio of at least
    `legibleContrast`; unchanged when it already does. Alpha kept. Icons and
    strokes take their colours through it as text does. */
juce::Colour legibleOn (juce::Colour text, juce::Colour background, float minimumDifference = 0.4f);

/** As legibleOn, for a text that lies on several colours at once (a caption
    over a bar that is partly filled): the text colour moved toward white or
    black, whichever reaches it first, until it stands out from every one of
    them; the one of the two that comes closest when neither does. With a
    veil (a translucent colour laid over the text and what is behind it
    alike, as the editor's highlight is), the text stands out through it. */
juce::Colour legibleOnAll (juce::Colour text, std::initializer_list<juce::Colour> backgrounds, juce::Colour veil = {});

/** The most the editor's highlight veils its corners with the background
    colour: symbols there read through it. */
constexpr juce::uint8 highlightVeilAlpha = 0x4c;

/** The contrast ratio that legibleOn gives at least: the floor of 3:1 that
    accessibility guidelines set for large text and interface parts, with a
    margin for the hue drift of the colour-shifting components. */
constexpr double legibleContrast = 3.6;

/** The contrast ratio of two colours, each taken as opaque: (L1 + 0.05) /
    (L2 + 0.05) of their relative luminances, from 1 (equal) to 21. */
double contrastRatio (juce::Colour, juce::Colour);

/** The body of the floating windows: the rounded area filled with the colour
    and framed twice in a radial gradient between a lighter and a darker,
    slightly hue-turned form of it. */
void drawRoundedBox (juce::Graphics&, juce::Rectangle<float> area, juce::Colour);

/** The round handle of the charts: a 10-pixel circle in the accent colour
    (10005), filled at 60 % and outlined, centred at (width * x, height -
    height * y) but never closer to an edge than its whole size allows, and
    clipped to the component's inner area. Nothing for components under 10
    pixels wide or high. */
void paintDragHandle (juce::Graphics&, juce::Component&, float x, float y);

/** A bevelled frame inside the component's edges, lit from the top centre of
    its display: each face's brightness follows the face's angle to that light.
    The colour is the base (the control colour 10020 when it is transparent
    black); the flag is kept for callers and changes nothing. */
void paintLitPanel (juce::Graphics&, juce::Component&, bool flag = false, juce::Colour = {});

/** The lit-panel frame's thickness for a component size: a 25th of the
    smaller side, at least 2 and at most 5.32 pixels. */
float litPanelThickness (int width, int height) noexcept;

// The routines behind paintPanelBackground and paintLitPanel, on an area of a
// size given, with what they take from the component given separately: what
// PanelLayers draws into its images.

/** paintPanelBackground's gloss on an area of that size, in the gloss colour given. */
void paintPanelGloss (juce::Graphics&, int width, int height, juce::Colour light);

/** The colour of paintPanelBackground's gloss for the component. */
juce::Colour panelGlossColour (const juce::Component&);

/** paintLitPanel's frame on an area of that size, in the base colour, with the
    light at angle theta (0: straight above the component). */
void paintLitFrame (juce::Graphics&, int width, int height, juce::Colour base, float theta);

/** The base colour paintLitPanel takes for the component and colour given. */
juce::Colour litPanelBaseColour (const juce::Component&, juce::Colour colour = {});

/** The angle of paintLitPanel's light, seen from the component's centre. */
float litPanelLightAngle (const juce::Component&);

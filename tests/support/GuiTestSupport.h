#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CustomMenuItem;
class StyleSheet;

// Helpers for tests of things that paint. They work the same without a display
// and under Xvfb: components are rendered off screen, never shown. Tests check
// properties (colours at probe points, bounds, counts of painted pixels), not
// golden images; the pictures are saved for people to look at.

/** True when JUCE reports at least one display. */
bool hasDisplay();

/** True in a process that runs on an X server of its own (tests/support/own-display):
    no other process takes the keyboard focus from it. */
bool hasOwnDisplay();

/** The component painted (with its children) into a new image of its size;
    transparent where it paints nothing. */
juce::Image renderComponent (juce::Component&, float scale = 1.0f);

/** An image of the given size, transparent, with `paint` applied to it. */
juce::Image renderWith (int width, int height, const std::function<void (juce::Graphics&)>& paint);

/** Writes the image as "<name>.png" into the snapshot folder of the build tree
    (build/test/snapshots) and returns the file. */
juce::File saveSnapshot (const juce::Image&, const juce::String& name);

/** The (unpremultiplied) colour of one pixel; transparent black outside the image. */
juce::Colour pixelAt (const juce::Image&, int x, int y);

/** True when every channel, alpha included, differs by at most `tolerance`. */
bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 3);

/** Readable "aarrggbb" text for failure messages. */
std::string hex (juce::Colour);

/** The number of pixels in the area (the whole image by default) whose alpha
    is above `minimumAlpha`. */
int countPaintedPixels (const juce::Image&, juce::Rectangle<int> area = {}, int minimumAlpha = 0);

/** The number of pixels in the area (the whole image by default) that stand
    out from its most common colour by more than the tolerance in some
    channel: the ink of text and drawing on a background. A blank area has none. */
int countInkPixels (const juce::Image&, juce::Rectangle<int> area = {}, int tolerance = 48);

/** True while juce::Desktop polls the pointer's position (its timer runs
    while anything listens to every mouse event of the process). */
bool desktopPollsThePointer();

/** The pop-up menu windows open on the desktop, oldest first. */
juce::Array<juce::Component*> openMenuWindows();

/** The entries (items and section headers) of a pop-up menu window, top to bottom. */
juce::Array<juce::Component*> menuEntriesOf (juce::Component& menuWindow);

/** The rows of the pop-up menus open on the desktop, top to bottom. */
juce::Array<CustomMenuItem*> openMenuRows();

/** Makes a new skin the default look-and-feel while it lives, then restores the
    previous default and deletes the skin. Clears JUCE's typeface cache on both
    ends, so fonts resolve through the skin that is current. */
class ScopedDefaultSkin
{
public:
    ScopedDefaultSkin();
    ~ScopedDefaultSkin();

    StyleSheet& operator*() const noexcept  { return *skin; }
    StyleSheet* operator->() const noexcept { return skin.get(); }

private:
    std::unique_ptr<StyleSheet> skin;
    juce::LookAndFeel* previous;
};

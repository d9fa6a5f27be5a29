/*
 * Paints components off screen, measures the resulting pixels, finds open pop-up menus and swaps
 * the default look-and-feel for GUI tests. The render functions give transparent-backed images
 * that the pixel functions then read. Both counting functions clip their area the same way and
 * treat an empty one as the whole image. The menu functions walk the desktop's windows anew on
 * every call, so the pointers they return are good only while those menus stay open.
 */
#include "support/GuiTestSupport.h"

#include "editor/CustomMenuItem.h"
#include "editor/StyleSheet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

bool hasOwnDisplay()
{
    // Any non-empty value counts, "0" included.
    return juce::SystemStats::getEnvironmentVariable ("FENDRIL_OWN_DISPLAY", {}).isNotEmpty();
}

juce::Image renderComponent (juce::Component& c, float scale)
{
    // The scale multiplies the image size: a 200 x 100 component at 2.0 gives 400 x 200 pixels, so
    // probe points must be scaled too.
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

juce::Image renderWith (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    // The last argument clears the pixels; without it, whatever paint leaves untouched would be
    // undefined.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

juce::File saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (FENDRIL_SNAPSHOT_DIR);
    folder.createDirectory();

    const auto file = folder.getChildFile (name + ".png");
    // A FileOutputStream on an existing file appends, so a picture from an earlier run has to go
    // first.
    file.deleteFile();

    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);

    return file;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    if (! image.getBounds().contains (x, y))
        return {};

    return image.getPixelAt (x, y);
}

bool coloursNear (juce::Colour a, juce::Colour b, int tolerance)
{
    // The limit is inclusive: with a tolerance of 3, channel values 100 and 103 are near, 100 and
    // 104 are not.
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
        && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

std::string hex (juce::Colour c)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%08x", (unsigned) c.getARGB());
    return text;
}

int countPaintedPixels (const juce::Image& image, juce::Rectangle<int> area, int minimumAlpha)
{
    // An area partly outside is clipped: (90, 40, 20, 20) in a 100 x 50 image leaves 10 x 10
    // pixels. One wholly outside clips to nothing, so the loops do not run and the count is 0.
    area = area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if ((int) data.getPixelColour (x, y).getAlpha() > minimumAlpha)
                ++count;

    return count;
}

int countInkPixels (const juce::Image& image, juce::Rectangle<int> area, int tolerance)
{
    area = area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[data.getPixelColour (x, y).getARGB()];

    // Happens when the clipped area holds no pixels; max_element would then return end(), which
    // must not be dereferenced.
    if (counts.empty())
        return 0;

    // On a tie the lowest ARGB value wins, because the map is ordered by key and max_element keeps
    // the first maximum.
    const auto background = juce::Colour (std::max_element (counts.begin(), counts.end(),
                                                            [] (const auto& a, const auto& b) { return a.second < b.second; })->first);
    // With 900 white pixels, 60 black and 40 of grey 220 at tolerance 48, the grey differs by 35
    // and is left out, so the result is 60.
    int ink = 0;
    for (const auto& [argb, count] : counts)
        if (! coloursNear (juce::Colour (argb), background, tolerance))
            ink += count;

    return ink;
}

bool desktopPollsThePointer()
{
    // The timer is a private base of the desktop: the cast notation reaches it.
    return ((juce::Timer&) juce::Desktop::getInstance()).isTimerRunning();
}

juce::Array<juce::Component*> openMenuWindows()
{
    juce::Array<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();
    // JUCE gives its pop-up menu windows the component name "menu", and their class is not public,
    // so the name identifies them.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
            found.add (c);
    return found;
}

juce::Array<juce::Component*> menuEntriesOf (juce::Component& menuWindow)
{
    juce::Array<juce::Component*> entries;
    for (auto* child : menuWindow.getChildren())
        if (child->isVisible() && child->getHeight() > 0 && child->getWidth() > 0)
            entries.add (child);
    std::sort (entries.begin(), entries.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    return entries;
}

juce::Array<CustomMenuItem*> openMenuRows()
{
    juce::Array<CustomMenuItem*> rows;
    // A std::function, because the lambda has to call itself by name to go down the component
    // tree.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        if (auto* row = dynamic_cast<CustomMenuItem*> (&c))
            rows.add (row);
        for (auto* child : c.getChildren())
            collect (*child);
    };

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        collect (*desktop.getComponent (i));

    // Rows can lie in different windows, so only screen coordinates can be compared.
    std::sort (rows.begin(), rows.end(), [] (auto* a, auto* b) { return a->getScreenY() < b->getScreenY(); });
    return rows;
}

//==============================================================================
ScopedDefaultSkin::ScopedDefaultSkin()
    : skin (std::make_unique<StyleSheet>()),
      previous (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    StyleSheet::makeDefault (skin.get());
    // Cached typefaces were resolved through the previous look-and-feel and would otherwise be
    // used again.
    juce::Typeface::clearTypefaceCache();
}

ScopedDefaultSkin::~ScopedDefaultSkin()
{
    // Runs before the skin member is destroyed, so the default does not point at a deleted skin.
    // Nested instances must end in reverse order for the right default to return.
    juce::LookAndFeel::setDefaultLookAndFeel (previous);
    juce::Typeface::clearTypefaceCache();
}

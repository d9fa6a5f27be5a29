/*
 * Draws one result row with its tint, marks and name, and starts a drag when it is pulled.
 * Painting does not test the disk: refreshFileLook takes the answer from the shared file checks
 * and keeps it in look, with lookFor recording which entry it belongs to, and paint reads both.
 * Hover runs between paint and the timer: paint restarts the fade while the pointer is on the row,
 * and timerCallback carries it on once the pointer has left.
 */
#include "screens/SearchColsPresetItem.h"

#include "content/PresetAccess.h"
#include "editor/PaintHelpers.h"
#include "editor/StyleSheet.h"

namespace
{
    const juce::Identifier titleId ("title"), nameId ("name"), pathId ("path"),
                           previewLinkId ("preview_link"), downloadLinkId ("download_link"), assetType ("asset");

    constexpr int panelColour = 10001, textColour = 10006, controlColour = 10020;

    juce::Colour brighter (juce::Colour c, float factor)
    {
        return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * factor));
    }

    /** The skin's icon, half faded into the row's colour as the rows show
        their marks, then moved just far enough from that colour to stand out
        from it. */
    void drawIcon (juce::Graphics& g, int index, juce::Rectangle<float> box, juce::Colour surface)
    {
        auto* skin = StyleSheet::getDefault();
        if (skin == nullptr)
            return;

        // Lays the colour at half opacity over the surface, then passes the blend through
        // legibleOn.
        const auto faded = [surface] (juce::Colour c) { return legibleOn (surface.overlaidWith (c.withMultipliedAlpha (0.5f)), surface); };

        // A copy, so that recolouring leaves the skin's shared icon as it is.
        auto icon = skin->getIcon (index);
        // Only plain, visible colours are replaced. Recolouring a transparent fill would make a
        // shape appear that the icon leaves empty.
        if (const auto& fill = icon.getFill(); fill.isColour() && ! fill.colour.isTransparent())
            icon.setFill (faded (fill.colour));
        if (const auto& stroke = icon.getStrokeFill(); stroke.isColour() && ! stroke.colour.isTransparent())
            icon.setStrokeFill (faded (stroke.colour));

        icon.drawWithin (g, box, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
}

SearchCols::PresetColumn::PresetItem::PresetItem (const juce::ValueTree& entry)
    : item (entry)
{
}

SearchCols::PresetColumn::PresetItem::~PresetItem()
{
    stopTimer();
}

//==============================================================================
juce::String SearchCols::PresetColumn::PresetItem::getDisplayName() const
{
    // The presence of "title" decides, not its text: an empty title is shown as it is.
    return item.hasProperty (titleId) ? item[titleId].toString() : item[nameId].toString();
}

juce::File SearchCols::PresetColumn::PresetItem::findLocalFile (bool& hasLink) const
{
    const auto subject = ResultFileChecks::Subject::of (item);
    // Set on every call, whether or not a file is found.
    hasLink = ! subject.url.isEmpty();
    return ResultFileChecks::findLocalFile (subject);
}

void SearchCols::PresetColumn::PresetItem::setFileChecks (ResultFileChecks* checks)
{
    fileChecks = checks;
    refreshFileLook();
}

void SearchCols::PresetColumn::PresetItem::refreshFileLook()
{
    using State = ResultFileChecks::State;
    // Without file checks the row gets a default look.
    auto next = fileChecks != nullptr ? fileChecks->lookUp (item) : ResultFileChecks::Look();

    // While the answer is awaited, the same entry keeps the state it showed, which avoids a
    // flicker when answers are forgotten. Another entry must not inherit it.
    if (next.state == State::unknown && lookFor == item)
        next.state = look.state;

    // Compared before look is overwritten, so that an unchanged answer costs no repaint.
    if (next.state != look.state || next.hasLink != look.hasLink)
        repaint();

    look = next;
    lookFor = item;
}

// Picks the mark at the right edge, or -1 for none. A missing file with a link shows the cloud
// before ownership is considered. Next, an entry with "title" gets the check when its asset has a
// download link, and one without "title" gets no mark when the user may access it. The rest show
// the padlock, or the dollar under the pointer.
int SearchCols::PresetColumn::PresetItem::stateIcon (bool filePresent, bool hasLink, bool pointerInBuyArea) const
{
    if (! filePresent && hasLink)
        return SkinIcons::cloud;

    const auto forSale = pointerInBuyArea ? SkinIcons::dollar : SkinIcons::padlock;

    if (item.hasProperty (titleId))
        return item.getChildWithName (assetType).hasProperty (downloadLinkId) ? SkinIcons::check : forSale;

    return isPresetTreeAccessible (item, sharedData->getUserId()) ? -1 : forSale;
}

bool SearchCols::PresetColumn::PresetItem::showsPreviewMark() const
{
    return (item.hasProperty (titleId) && (item.hasProperty (pathId) || item.hasProperty (previewLinkId)))
           || item.getChildWithName (assetType).hasProperty (previewLinkId);
}

juce::String SearchCols::PresetColumn::PresetItem::dragDescription() const
{
    // The order is the preference: the path first, then the download link, then the preview link;
    // the first that is not empty is used.
    for (const auto* key : { &pathId, &downloadLinkId, &previewLinkId })
        if (const auto text = item[*key].toString(); text.isNotEmpty())
            return text;

    return {};
}

//==============================================================================
void SearchCols::PresetColumn::PresetItem::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    // What the file checks said; a row that shows another result asks when it is given it.
    const auto hasLink = look.hasLink, filePresent = look.state != ResultFileChecks::State::missing || lookFor != item;

    auto background = brighter (findSkinColour (*this, panelColour), 0.75f);
    if (! filePresent)
        background = juce::Colour (hasLink ? 0x40000000u : 0x40ff0000u);

    if (selected)
    {
        background = brighter (background, 2.0f);
    }
    else if (isMouseOver (false))
    {
        // Each paint under the pointer sets the fade back to its start and keeps the timer going.
        // The timer's repaints are also how the row notices that the pointer has left.
        fadeTicks = 0;
        startTimer (fadeTickMs);
        background = brighter (background, 1.5f);
    }
    else if (fadeTicks < fadeLength)
    {
        // The factor falls in a straight line from 1.5 at tick 0 through 1.25 halfway to 1.0 at
        // fadeLength, where it meets the resting tint.
        background = brighter (background, 1.5f - 0.5f * (float) fadeTicks / (float) fadeLength);
    }

    g.fillAll (background);

    // The tints are translucent: what the row's texts and icons stand on is
    // the tint over the window's body behind the list.
    const auto surface = findSkinColour (*this, panelColour).overlaidWith (background);

    // The pointer's place is asked of the display only under the pointer:
    // the question waits for the display's answer.
    const auto inBuyArea = isMouseOver (false) && getMouseXYRelative().x > w - SearchCols::buyAreaWidth;
    // In a row of 200 by 20 this is a 16 pixel square at x 180, y 2.
    const auto iconBox = juce::Rectangle<float> ((float) (w - h), 0.1f * (float) h, 0.8f * (float) h, 0.8f * (float) h);

    if (const auto index = stateIcon (filePresent, hasLink, inBuyArea); index >= 0)
        drawIcon (g, index, iconBox, surface);

    const auto preview = showsPreviewMark();
    if (preview)
        drawIcon (g, SkinIcons::play, juce::Rectangle<int> (4, 4, h - 8, h - 8).toFloat(), surface);

    g.setColour (legibleOn (findSkinColour (*this, textColour), surface));
    // The text stops short of the right-hand icon: in a row of 200 by 20 it spans 20 to 175 beside
    // the play mark, or 2 to 177 without it.
    const auto textBox = preview ? juce::Rectangle<int> (h, 0, w - 25 - h, h) : juce::Rectangle<int> (2, 0, w - 25, h);
    g.drawText (getDisplayName(), textBox, juce::Justification::centredLeft, true);
}

void SearchCols::PresetColumn::PresetItem::timerCallback()
{
    // The fade is over, so the timer stops and an idle row costs nothing.
    if (fadeTicks >= fadeLength)
    {
        stopTimer();
        return;
    }

    ++fadeTicks;
    repaint();
}

//==============================================================================
void SearchCols::PresetColumn::PresetItem::mouseDrag (const juce::MouseEvent& e)
{
    // This is called for every move of the pointer, so small movements and a drag already under
    // way are ignored.
    if (juce::roundToInt (e.getDistanceFromDragStart()) < dragThreshold || isDragAndDropActive())
        return;

    auto label = item[titleId].toString();
    if (label.isEmpty())
        label = item[nameId].toString();

    juce::Image picture (juce::Image::RGB, 200, 20, true);
    {
        // The inner block ends the drawing context before the picture is handed to the drag.
        juce::Graphics g (picture);
        drawRoundedBox (g, picture.getBounds().toFloat(), findSkinColour (*this, panelColour));
        g.setColour (findSkinColour (*this, textColour));
        g.drawText (label, juce::Rectangle<int> (4, 4, 192, 12), juce::Justification::left, true);
        g.setColour (findSkinColour (*this, controlColour));
        g.drawRect (picture.getBounds(), 1);
    }

    // The last argument lets the drag leave this window for other windows of the program.
    startDragging (dragDescription(), this, juce::ScaledImage (picture, 1.0), true);
}

/*
 * Draws one preset's row in a popup menu from the preset's value tree entry. paint() works out a
 * hue turn from the row's place on the screen, textColourFor() mixes it with the skin's text
 * colour and the entry's price and ownership, and the background is a darkened form of the result.
 */
#include "editor/PresetMenuItem.h"

#include "editor/SkinPalette.h"

namespace
{
    const juce::Identifier nameId ("name"), priceId ("price"), ownedId ("owned"), versionId ("product_version");
    const juce::Colour grey (0xff808080), green (0xff008000);
    constexpr float rowSaturation = 0.1f, backgroundLightness = 0.2f;
}

PresetMenuItem::PresetMenuItem (juce::ValueTree entry)
    : juce::PopupMenu::CustomComponent (true), presetEntry (std::move (entry))
{
    presetEntry.addListener (this);
}

PresetMenuItem::~PresetMenuItem()
{
    presetEntry.removeListener (this);
}

void PresetMenuItem::getIdealSize (int& w, int& h)
{
    w = idealWidth;
    h = idealHeight;
}

juce::Colour PresetMenuItem::textColourFor (const juce::ValueTree& entry, juce::Colour skinText, float hueTurn)
{
    auto c = skinText.withSaturation (rowSaturation).withRotatedHue (hueTurn).interpolatedWith (grey, 0.5f);

    // An entry without a price stays grey, and so does one with a price that is not owned. Price
    // 0, or any price once owned, brings a quarter of green.
    if (entry.hasProperty (priceId))
    {
        const auto owned = (bool) entry.getProperty (ownedId, false);
        if (owned || (int) entry.getProperty (priceId, 1) == 0)
            c = c.interpolatedWith (green, 0.25f);
    }

    return c;
}

juce::String PresetMenuItem::getText() const
{
    auto text = presetEntry[nameId].toString();
    if (sharedData->debugMode)
        text << " : " << presetEntry[versionId].toString();
    return text;
}

void PresetMenuItem::paint (juce::Graphics& g)
{
    const auto screen = isShowing() ? getScreenPosition() : juce::Point<int>();
    // At screen position (500, 300) the turn is (0.5 + 0.3) / 10 = 0.08 of the colour circle, so
    // rows 20 pixels apart differ by just 0.002.
    const auto hueTurn = ((float) screen.x / 1000.0f + (float) screen.y / 1000.0f) / 10.0f;
    const auto text = textColourFor (presetEntry, getLookAndFeel().findColour (SkinPalette::textColourId), hueTurn);

    // The row: the text's hue and saturation, much darker; opaque unless the text is invisible.
    auto background = text.withMultipliedLightness (backgroundLightness);
    if (! text.isTransparent())
        background = background.withAlpha (1.0f);

    g.fillAll (background);

    if (isItemHighlighted())
    {
        g.setColour (text.withAlpha (0.15f));
        g.fillAll();
    }

    g.setColour (text);
    g.drawText (getText(), getLocalBounds().reduced (2), juce::Justification::centredLeft, true);
}

/*
 * Shows a row of preset slots and carries their names between the plug-in's favourites and the
 * screen. readFavourites() fills the slots once, at construction or at a later change message,
 * when the settings have arrived. Storing or clearing a name by a click alters the slot alone, and
 * storeChangedSlots() later writes back those marked as changed. Each slot also listens to the
 * processor, so that its colour can follow the current preset.
 */
#include "editor/PresetQuickLaunch.h"

#include "core/InternalPlugin.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

namespace
{
    using P = SkinPalette;
    constexpr int minimumShown = 4, slotInset = 4, markSize = 15;
    constexpr float hoverBrightness = 1.5f, filledBrightness = 1.2f, nameFontHeight = 15.0f;
    const juce::Colour markColour (0xffd3d3d3), clearHoverColour (0xff8b0000);

    /** True once the message thread has taken over the settings that the
        settings job read: only a read settings tree carries the plug-in's name. */
    bool hasSettings (const InternalPlugin& p) { return p.settings.hasProperty ("pluginName"); }
}

PresetQuickLaunch::PresetQuickLaunch (InternalPlugin& p) : plugin (p)
{
    for (int i = 0; i < numSlots; ++i)
    {
        auto* slot = slots.add (new PresetButton (plugin));
        plugin.addListener (slot);
        addAndMakeVisible (slot);
    }

    plugin.addChangeListener (this);
    readFavourites();
}

PresetQuickLaunch::~PresetQuickLaunch()
{
    plugin.removeChangeListener (this);
    storeChangedSlots();

    // The slots are still alive here, as the array is destroyed after this body. Without this the
    // processor would keep pointers to deleted listeners.
    for (auto* slot : slots)
        plugin.removeListener (slot);
}

void PresetQuickLaunch::readFavourites()
{
    // The favourites belong to the message thread once the settings job has
    // handed them over; until then there is nothing to show.
    if (favouritesRead || ! hasSettings (plugin))
        return;

    // Set once, so that later change messages do not replace names the user has edited since.
    favouritesRead = true;
    for (int i = 0; i < numSlots; ++i)
    {
        auto* slot = slots[i];
        // A slot filled or emptied before the settings arrived keeps the user's choice.
        if (slot->isChangedByUser())
            continue;

        // An index past the end of a StringArray gives an empty string, so a short list needs no
        // check here.
        auto name = plugin.favourites[i];
        // A product with several programs names its empty slots after them;
        // a single program only carries the product's name.
        if (name.isEmpty() && i < plugin.favourites.size() && plugin.getNumPrograms() > 1)
            name = plugin.getProgramName (i);

        slot->showName (name);
    }
}

void PresetQuickLaunch::storeChangedSlots()
{
    for (int i = 0; i < numSlots; ++i)
    {
        if (! slots[i]->isChangedByUser())
            continue;

        // StringArray::set() appends when the index lies past the end: without the padding, a
        // change to slot 7 of a list of three would land at index 3.
        while (plugin.favourites.size() < numSlots)
            plugin.favourites.add ({});

        plugin.favourites.set (i, slots[i]->getPresetName());
    }
}

void PresetQuickLaunch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    readFavourites();
}

void PresetQuickLaunch::resized()
{
    const auto w = getWidth();
    // A width of 650 shows 6 slots of (650 - 8) / 6 = 107 pixels. Below 500 there are 4, and from
    // 1000 on all ten; hidden slots keep their names.
    const auto n = juce::jlimit (minimumShown, numSlots, w / 100);
    const auto slotWidth = (float) (w - 2 * slotInset) / (float) n;

    for (int j = 0; j < numSlots; ++j)
    {
        slots[j]->setVisible (j < n);
        if (j < n)
            slots[j]->setBounds ((int) ((float) j * slotWidth + (float) slotInset), slotInset,
                                 (int) slotWidth, getHeight() - 2 * slotInset);
    }
}

void PresetQuickLaunch::paint (juce::Graphics& g)
{
    shiftColours();
    const auto area = getLocalBounds().toFloat();
    g.setColour (findColour (P::raisedColourId));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (findColour (P::controlColourId));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

//==============================================================================
PresetQuickLaunch::PresetButton::PresetButton (InternalPlugin& p) : plugin (p)
{
    setRepaintsOnMouseActivity (true);
}

PresetQuickLaunch::PresetButton::~PresetButton() = default;

void PresetQuickLaunch::PresetButton::showName (const juce::String& name)
{
    presetName = name;
    repaint();
}

void PresetQuickLaunch::PresetButton::clickAt (int x)
{
    // Emptiness is tested first, so an empty slot takes the current preset wherever it is clicked,
    // even where the "x" would be. In a filled slot 107 pixels wide, a click beyond x = 82 clears
    // it and any other loads its preset.
    if (presetName.isEmpty())
    {
        presetName = plugin.getCurrentPresetName();
        changedByUser = true;
        plugin.getPresetList();
    }
    else if (x > getWidth() - clearZoneWidth)
    {
        presetName = {};
        changedByUser = true;
    }
    else
    {
        plugin.loadPresetByName (presetName);
    }

    repaint();
}

void PresetQuickLaunch::PresetButton::mouseDown (const juce::MouseEvent& e)
{
    clickAt (e.x);
}

void PresetQuickLaunch::PresetButton::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    // The processor may report from another thread, while repainting belongs to the message
    // thread. The pointer turns null if the slot is deleted before the call runs.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PresetButton> (this)]
    {
        if (auto* slot = safe.getComponent())
            slot->repaint();
    });
}

void PresetQuickLaunch::PresetButton::paint (juce::Graphics& g)
{
    shiftColours();
    const auto w = getWidth(), h = getHeight();
    const auto filled = presetName.isNotEmpty();
    const auto hovered = isMouseOverOrDragging (true);

    auto body = findColour (P::controlColourId);
    if (hovered)
        body = body.withMultipliedBrightness (hoverBrightness);
    // The factors combine: a filled slot under the mouse gets 1.5 * 1.2 = 1.8 times the
    // brightness.
    if (filled)
        body = body.withMultipliedBrightness (filledBrightness);

    g.setColour (body);
    g.fillRoundedRectangle (juce::Rectangle<int> (2, 2, w - 4, h - 4).toFloat(), (float) (h / 4));

    // The brightened body of a filled or hovered slot can be as light as the text: keep it readable.
    const auto nameColour = presetName == plugin.getCurrentPresetName() && filled ? findColour (P::accentColourId)
                                                                                  : findColour (P::textColourId);
    g.setColour (legibleOn (nameColour, body));
    // The name ends at w - 29 and the mark starts at w - 23, so a long name is shortened before it
    // reaches the mark.
    g.drawText (filled ? presetName : juce::String (" - set - "), juce::Rectangle<int> (10, 4, w - 39, h - 8),
                juce::Justification::centredLeft, true);

    g.setFont (juce::Font (nameFontHeight));
    const juce::Rectangle<int> markArea (w - 23, h / 2 - 7, markSize, markSize);
    auto markCol = markColour;

    if (filled && hovered)
    {
        const auto mouseX = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().x;
        // The same zone as in clickAt(), here in screen coordinates, so the mark turns red just
        // where a click would clear the slot. mouseMove() repaints to keep this up to date.
        if (mouseX > (float) (getScreenX() + w - clearZoneWidth))
            markCol = clearHoverColour;
    }

    g.setColour (markCol);
    g.drawText (filled ? "x" : "+", markArea, juce::Justification::centred, false);

    paintPanelBackground (g, *this);
}

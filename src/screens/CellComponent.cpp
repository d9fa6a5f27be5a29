// CellComponent: the cell's text, its file colours and its buy button.

#include "screens/CellComponent.h"

#include "content/API_Adaptor.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinIcons.h"
#include "editor/StyleSheet.h"
#include "screens/ValueTreeTable.h"

#include <cmath>

namespace
{
    constexpr int textColour = 10006, panelColour = 10001, controlColour = 10020;
    constexpr float fontHeight = 14.0f;
    constexpr int margin = 4;

    const juce::Identifier pathId ("path"), downloadLinkId ("download_link"), previewLinkId ("preview_link"),
                           ownedId ("owned"), priceId ("price"), idId ("id"), titleId ("title");

    /** A number read from text ("120.7", "abc" as 0), whole part toward zero,
        kept within the range of an int. */
    juce::int64 wholeNumber (const juce::var& value)
    {
        const auto number = value.toString().getDoubleValue();
        if (! std::isfinite (number))
            return 0;

        return (juce::int64) juce::jlimit (-2147483648.0, 2147483647.0, number);
    }

    juce::var firstOf (const juce::ValueTree& row, std::initializer_list<const char*> keys, const juce::var& otherwise)
    {
        for (const auto* key : keys)
            if (row.hasProperty (key))
                return row[key];

        return otherwise;
    }

    juce::String priceText (const juce::ValueTree& row, const juce::var& value)
    {
        const auto price = value.toString().getFloatValue();
        if ((bool) row.getProperty (ownedId, false) || value.toString() == "-" || price == 0.0f || ! std::isfinite (price))
            return "Owned";

        if (price == std::trunc (price) && std::abs (price) < 1.0e9f)
            return "$" + juce::String ((juce::int64) price);

        return "$" + juce::String (price, 2);
    }

    juce::String lengthText (const juce::var& value)
    {
        const auto total = wholeNumber (value);
        const auto twoDigits = [] (juce::int64 n) { const juce::String text (n); return text.length() == 1 ? "0" + text : text; };
        const auto hours = total / 3600;
        const auto minutesAndSeconds = twoDigits ((total / 60) % 60) + ":" + twoDigits (total % 60);

        return hours != 0 ? juce::String (hours) + ":" + minutesAndSeconds : minutesAndSeconds;
    }

    std::unique_ptr<juce::Drawable> iconCopy (int index)
    {
        if (auto* skin = StyleSheet::getDefault())
            return skin->getIcon (index).createCopy();

        return std::make_unique<juce::DrawablePath>();
    }
}

CellComponent::CellComponent (ValueTreeTable* table, juce::ValueTree rowToShow, juce::String key)
    : row (std::move (rowToShow)), columnKey (std::move (key)), owner (table)
{
    setRepaintsOnMouseActivity (true);
    setInterceptsMouseClicks (true, true);

    if (isPriceColumn())
    {
        addAndMakeVisible (buyButton);
        const auto forSale = iconCopy (SkinIcons::padlock), forSaleOver = iconCopy (SkinIcons::dollar),
                   unavailable = iconCopy (SkinIcons::check);
        buyButton.setImages (forSale.get(), forSaleOver.get(), nullptr, unavailable.get(), forSale.get());
        buyButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        buyButton.setColour (controlColour, juce::Colour());
        buyButton.setColour (juce::TextButton::buttonColourId, juce::Colour());
        buyButton.addListener (this);
    }
}

CellComponent::~CellComponent()
{
    buyButton.removeListener (this);
}

//==============================================================================
juce::String CellComponent::getCellText() const
{
    return textFor (row, columnKey);
}

juce::String CellComponent::textFor (const juce::ValueTree& row, const juce::String& columnKey)
{
    const auto key = columnKey.equalsIgnoreCase ("user") ? juce::String ("user_name") : columnKey;
    const auto isKey = [&key] (const char* name) { return key.equalsIgnoreCase (name); };

    juce::var value ("-");
    if (key.isNotEmpty() && row.isValid())
    {
        const juce::Identifier id (key);
        const auto child = row.getChildWithName (id);

        if (row.hasProperty (id))
            value = row[id];
        else if (child.isValid() && child.getNumProperties() > 0)
            value = child[child.getPropertyName (0)];
    }

    const auto isDash = value.toString() == "-";

    if (isKey ("name"))
    {
        if (isDash)
            value = row.getProperty (titleId, juce::String());
    }
    else if (isKey ("preset"))
    {
        if (isDash)
            value = firstOf (row, { "preset", "preset_name", "presetName" }, value);
    }
    else if (isKey ("bpm"))
    {
        value = juce::String (wholeNumber (value));
    }
    else if (isKey ("price"))
    {
        value = priceText (row, value);
    }
    else if (isKey ("length"))
    {
        value = lengthText (value);
    }
    else if (isKey ("creator") || isKey ("user_name") || isKey ("producer") || isKey ("artist"))
    {
        if (isDash)
            value = firstOf (row, { "producer", "artist", "producer_name", "username", "user_name" }, value);
    }
    else if (isKey ("pack"))
    {
        value = firstOf (row, { "pack_name", "pack_subdir" }, value);
    }
    else if (isKey ("group"))
    {
        value = firstOf (row, { "group_subdir", "group_name", "group" }, value);
    }

    return capitaliseFirstLetter (value.toString());
}

juce::String CellComponent::getShownText() const
{
    const auto text = getCellText();
    return juce::File::isAbsolutePath (text) ? "../" + juce::File (text).getFileName() : text;
}

juce::String CellComponent::getLocalFile() const
{
    return firstOf (row, { "path", "download_link", "preview_link" }, juce::String()).toString();
}

juce::String CellComponent::getDownloadUrl() const
{
    auto address = row[downloadLinkId].toString();

    if (! juce::URL::isProbablyAWebsiteURL (address))
        address = row[previewLinkId].toString();

    if (! juce::URL::isProbablyAWebsiteURL (address))
        address = row[pathId].toString();

    if (! juce::URL::isProbablyAWebsiteURL (address) && row.hasProperty (idId) && wholeNumber (row[idId]) > 0)
        address = API_Adaptor::getBaseAddress() + "audioclip/download/" + juce::String (wholeNumber (row[idId]));

    return address;
}

//==============================================================================
juce::Colour CellComponent::fileStateColour()
{
    auto colour = findSkinColour (*this, textColour);
    const auto hasDownloadLink = row.hasProperty (downloadLinkId);

    colour = hasDownloadLink ? colour.withMultipliedBrightness (1.2f).withRotatedHue (-0.15f)
                             : colour.withMultipliedSaturation (0.5f);

    const auto file = getLocalFile();

    if (file.isEmpty() || file == "null")
    {
        colour = juce::Colours::red.withSaturation (0.3f);
    }
    else if (! juce::File::isAbsolutePath (file) && juce::URL::isProbablyAWebsiteURL (file))
    {
        // Where the client would put that link's download; nothing for a
        // name that cannot be a file of ours.
        const auto candidate = API_Adaptor::getLocalFileFor (juce::URL (file));

        if (hasDownloadLink && candidate != juce::File() && candidate.existsAsFile())
        {
            // Noted in the row once the paint is over.
            juce::MessageManager::callAsync ([target = row, path = candidate.getFullPathName()]() mutable
            {
                if (! target.hasProperty (pathId))
                    target.setProperty (pathId, path, nullptr);
            });

            colour = colour.withMultipliedBrightness (1.2f);
        }
        else
        {
            colour = colour.withMultipliedBrightness (0.66f);
        }
    }

    if (isMouseOver (true))
        colour = colour.withRotatedHue (0.125f).withMultipliedBrightness (1.25f);

    const auto downloaded = API_Adaptor::getLocalFileFor (juce::URL (getDownloadUrl()));
    if (downloaded != juce::File() && downloaded.existsAsFile())
        colour = juce::Colour (0xffadff2f);

    return colour;
}

void CellComponent::paint (juce::Graphics& g)
{
    auto colour = fileStateColour();
    const auto text = getShownText();

    // On the selected row's accent the state colours keep their hue but stay readable.
    if (owner != nullptr)
    {
        const auto index = owner->tree.indexOf (row);
        if (index >= 0 && owner->listBox.isRowSelected (index))
            colour = legibleOn (colour, owner->getRowBackground (index, true));
    }

    const auto left = buyButton.isVisible() ? getHeight() + margin : margin;

    if (isPriceColumn())
    {
        const auto owned = (bool) row.getProperty (ownedId, false);
        buyButton.setVisible (! owned && wholeNumber (row.getProperty (priceId, 0)) != 0);
    }

    g.setColour (colour);
    g.setFont (juce::Font (fontHeight));
    g.drawText (text, juce::Rectangle<int> (left, margin, getWidth() - left - margin, getHeight() - 2 * margin),
                juce::Justification::centredLeft, true);

    if (getHeight() > 0)
    {
        g.setColour (findSkinColour (*this, panelColour).withAlpha ((juce::uint8) 0xcc));
        g.fillRect (getWidth() - 1, 0, 1, getHeight());
    }
}

void CellComponent::resized()
{
    buyButton.setBounds (0, 0, getHeight(), getHeight());
}

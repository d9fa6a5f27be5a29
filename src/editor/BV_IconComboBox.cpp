/*
 * Shows one of a set of line icons in a framed field and lets the user pick another from a
 * one-column pop-up. addIcon fills the set; a menu choice runs through setSelectedIndex, which
 * repaints and notifies listeners. The icons hold a stroke colour that colourChanged renews, while
 * paint corrects it once more for the field as it is at that moment.
 */
#include "editor/BV_IconComboBox.h"

#include "editor/CustomMenuItem.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

namespace
{
    using P = SkinPalette;

    constexpr float iconLine = 2.0f, iconBrightness = 0.8f;
    constexpr int minimumSize = 10, minimumIconWidth = 15, iconInsetX = 10, iconInsetY = 6;
    constexpr int minimumItemHeight = 12, maximumItemHeight = 24;
}

BV_IconComboBox::BV_IconComboBox (const juce::String& name)
{
    setName (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

BV_IconComboBox::~BV_IconComboBox() = default;

void BV_IconComboBox::addIcon (const juce::DrawablePath& icon)
{
    // The box restyles its own copy, so the caller's icon is left alone. The clear fill reduces it
    // to its outline.
    auto* copy = icons.add (new juce::DrawablePath (icon));

    auto stroke = copy->getStrokeType();
    stroke.setStrokeThickness (iconLine);
    copy->setStrokeType (stroke);
    copy->setStrokeFill (legibleOn (findSkinColour (*this, P::themeColourId).withBrightness (iconBrightness),
                                    findSkinColour (*this, P::fieldColourId)));
    copy->setFill (juce::Colours::transparentBlack);
}

void BV_IconComboBox::setSelectedIndex (int index)
{
    // Choosing the current icon again sends no message. The index is not checked here; paint tests
    // it before use.
    if (index == selectedIndex)
        return;

    selectedIndex = index;
    repaint();
    sendChangeMessage();
}

void BV_IconComboBox::mouseDown (const juce::MouseEvent&)
{
    juce::PopupMenu menu;
    for (int i = 0; i < icons.size(); ++i)
        menu.addCustomItem (i + 1, std::make_unique<CustomMenuItem> (*icons[i], juce::String(), false), nullptr, "title");

    // Items are as tall as the box within 12 to 24 pixels, so a box 40 high gets items of 24.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (juce::jlimit (minimumItemHeight, maximumItemHeight, getHeight()));

    // The safe pointer turns null if the box is deleted while its menu is open.
    menu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<BV_IconComboBox> (this)] (int result)
    {
        if (safeThis != nullptr && result != 0)
            safeThis->setSelectedIndex (result - 1);
    });
}

void BV_IconComboBox::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < minimumSize || h < minimumSize)
        return;

    const auto field = findSkinColour (*this, P::fieldColourId);
    const juce::Rectangle<int> inner (2, 2, w - 4, h - 4);
    g.setColour (field);
    g.fillRect (inner);

    // With nothing valid selected, or in a narrow box, only the plain field is drawn.
    if (w < minimumIconWidth || ! juce::isPositiveAndBelow (selectedIndex, icons.size()))
        return;

    // The lines stand out from the field as it is now (a chart's drift may
    // have turned it since the icons took their colour), and still do under
    // the editor's highlight, which veils the panel's corners in the
    // background colour.
    const auto& selected = *icons[selectedIndex];
    const auto stroke = selected.getStrokeFill().colour;
    const auto legible = legibleOnAll (stroke, { field }, findSkinColour (*this, P::backgroundColourId).withAlpha (highlightVeilAlpha));
    std::unique_ptr<juce::DrawablePath> recoloured;
    if (legible != stroke)
    {
        // The corrected colour goes on a temporary copy, so a passing shift of the field does not
        // alter the stored icon.
        recoloured = std::make_unique<juce::DrawablePath> (selected);
        recoloured->setStrokeFill (legible);
    }

    (recoloured != nullptr ? *recoloured : selected)
        .drawWithin (g, juce::Rectangle<int> (iconInsetX, iconInsetY, juce::jmax (w - 2 * iconInsetX, 0),
                                              juce::jmax (h - 2 * iconInsetY, 0)).toFloat(),
                     juce::RectanglePlacement::stretchToFit, 1.0f);

    // A vignette over the icon, clear in the middle.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, (float) (w / 2), (float) (h / 2),
                                             field, (float) w, (float) (h / 2), true));
    // The gradient reaches the full field colour half a width from the centre, fading the icon out
    // towards the sides.
    g.fillRect (inner);

    paintControlBackground (g, *this);
    paintPanelBackground (g, *this);
}

void BV_IconComboBox::limitHeight()
{
    // Keeps the height to at most half the width: 100 by 80 becomes 100 by 50. setBounds calls
    // resized again, and that inner call ends here because the height now fits.
    if (getHeight() > getWidth() / 2)
        setBounds (getX(), getY(), getWidth(), (int) ((float) getWidth() * 0.5f));
}

void BV_IconComboBox::resized()
{
    limitHeight();
}

void BV_IconComboBox::colourChanged()
{
    // Replaces the theme-based stroke from addIcon with one based on the text colour.
    const auto stroke = legibleOn (findSkinColour (*this, P::textColourId).withBrightness (iconBrightness),
                                   findSkinColour (*this, P::fieldColourId));

    bool changed = false;
    for (auto* icon : icons)
    {
        // Comparing first avoids a repaint when a colour change leaves the icons as they were.
        if (icon->getStrokeFill().colour != stroke)
        {
            icon->setStrokeFill (stroke);
            changed = true;
        }
    }

    if (changed)
        repaint();
}

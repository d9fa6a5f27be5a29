#include "editor/PresetsComboBox.h"

#include "core/InternalPlugin.h"
#include "editor/PaintHelpers.h"
#include "editor/PresetMenuItem.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"

namespace
{
    using P = SkinPalette;
    const juce::String placeholder (" presets ");
    constexpr float modifiedHueTurn = 0.3f;
}

PresetsComboBox::PresetsComboBox (InternalPlugin* p) : plugin (p)
{
    if (plugin != nullptr)
    {
        plugin->addListener (this);
        plugin->addChangeListener (this);
    }
    refreshMenu();
}

PresetsComboBox::~PresetsComboBox()
{
    if (plugin != nullptr)
    {
        plugin->removeChangeListener (this);
        plugin->removeListener (this);
    }
}

void PresetsComboBox::refreshMenu()
{
    if (plugin == nullptr)
    {
        setEnabled (false);
        return;
    }

    menu.clear();
    setEnabled (true);

    shownText = plugin->getCurrentPresetName();
    if (plugin->isDirty() && shownText.isNotEmpty())
        shownText = "*" + shownText + "*";
    if (sharedData->debugMode)
        shownText << " - " << plugin->getMeta().getProperty ("product_version").toString();

    if (! plugin->presetListFilled)
    {
        plugin->presetListFilled = true;
        plugin->refreshPresets (true);
        plugin->refreshPresets (false);
    }

    menuNames = plugin->presetList;

    auto packs = plugin->getPackNames();
    packs.add ({});

    if (packs.size() > 1)
    {
        auto* skin = StyleSheet::getDefault();

        for (const auto& pack : packs)
        {
            const auto names = plugin->getPresetNames (pack);
            if (names.isEmpty())
                continue;

            juce::PopupMenu sub;
            for (const auto& name : names)
                if (const auto j = menuNames.indexOf (name); j >= 0)
                    sub.addCustomItem (j + 1, std::make_unique<PresetMenuItem> (plugin->getPresetEntry (name)), nullptr, name);

            std::unique_ptr<juce::Drawable> icon;
            if (skin != nullptr)
                icon = skin->getIcon (SkinIcons::cards).createCopy();

            menu.addSubMenu (pack.isEmpty() ? juce::String ("No Pack") : pack, sub, true, std::move (icon));
        }
    }

    repaint();
}

void PresetsComboBox::mouseDown (const juce::MouseEvent&)
{
    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (this)
                       .withMinimumWidth (getWidth())
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (juce::jlimit (12, 24, getHeight()));

    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<PresetsComboBox> (this), names = menuNames] (int result)
    {
        if (auto* box = safe.getComponent())
            box->menuItemChosen (result, names);
    });
}

void PresetsComboBox::menuItemChosen (int result, const juce::StringArray& namesAtBuildTime)
{
    if (result <= 0 || plugin == nullptr || ! juce::isPositiveAndBelow (result - 1, namesAtBuildTime.size()))
        return;

    plugin->loadPresetByName (namesAtBuildTime[result - 1]);
    repaint();
}

void PresetsComboBox::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PresetsComboBox> (this)]
    {
        if (auto* box = safe.getComponent())
            box->refreshMenu();
    });
}

void PresetsComboBox::resized()
{
    if (getHeight() > getWidth() / 2)
        setBounds (getX(), getY(), getWidth(), (int) ((float) getWidth() * 0.5f));
}

void PresetsComboBox::paint (juce::Graphics& g)
{
    shiftColours();
    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (P::fieldColourId).withAlpha ((juce::uint8) 0xa8));

    const juce::Rectangle<int> textArea (4, 3, w - 8, h - 6);
    if (plugin != nullptr)
    {
        if (shownText.isEmpty())
        {
            g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::italic));
            shownText = placeholder;
        }

        auto text = findColour (P::textColourId);
        if (shownText.contains ("*"))
            text = text.withRotatedHue (modifiedHueTurn);

        g.setColour (text);
        g.drawText (shownText, textArea, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (findColour (P::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.drawText (placeholder, textArea, juce::Justification::centredLeft, true);
    }

    paintComboArrows (g, *this);
    paintControlBackground (g, *this);
    paintPanelBackground (g, *this);
}

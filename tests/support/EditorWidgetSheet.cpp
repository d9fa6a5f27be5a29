/*
 * Lays out a fixed sheet of editor widgets, each in a set state, so that one paint shows them
 * together. The sheet's constructor creates and fills the widgets, then sets its size, which runs
 * the layout; painting adds only the backdrop, since child components draw themselves afterwards.
 * The panels that call shiftColours while painting are nested by a small builder and shown inside
 * the sheet's settings window.
 */
#include "support/EditorWidgetSheet.h"

#include "editor/PaintHelpers.h"
#include "editor/SkinIcons.h"
#include "editor/StyleSheet.h"

void ShiftingPanel::paint (juce::Graphics& g)
{
    shiftColours();
    g.setColour (findColour (SkinPalette::raisedColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (findColour (SkinPalette::accentColourId));
    // A 1-pixel line is centred on its path, so the half-pixel inset keeps all of it inside the
    // bounds.
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 4.0f, 1.0f);
}

// Each panel is placed in its parent's own coordinates, so the insets add up: with depth 6, 180 x
// 190 and inset 12, the innermost is 60 x 70. A depth below 1 still makes one panel.
NestedPanels::NestedPanels (int depth, juce::Rectangle<int> bounds, int inset)
{
    panels.add (new ShiftingPanel())->setBounds (bounds);

    for (int i = 1; i < depth; ++i)
    {
        auto* parent = panels.getLast();
        auto* inner = panels.add (new ShiftingPanel());
        parent->addAndMakeVisible (inner);
        inner->setBounds (parent->getLocalBounds().reduced (inset));
    }
}

namespace
{
    /** The content of the sheet's settings window: nested shifting panels and a text combo. */
    struct WindowContent : juce::Component
    {
        WindowContent()
        {
            addAndMakeVisible (panels.outermost());
            packs.addItemList ({ "Factory", "User" }, 1);
            packs.setSelectedId (1, juce::dontSendNotification);
            addAndMakeVisible (packs);
            // Calls resized(), which places the combo.
            setSize (380, 200);
        }

        void resized() override { packs.setBounds (200, 10, 170, 24); }

        NestedPanels panels { 6, { 0, 0, 180, 190 }, 12 };
        BV_ComboBox packs { "packs" };
    };
}

EditorWidgetSheet::EditorWidgetSheet()
{
    combo.addItemList ({ "Low pass", "High pass", "Band pass" }, 1);
    combo.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (combo);

    // Without a default skin there are no menu rows, and the later loops over them do nothing.
    if (auto* skin = StyleSheet::getDefault())
    {
        for (auto i : { SkinIcons::lowPass, SkinIcons::highPass, SkinIcons::bandPass, SkinIcons::notch })
            filterType.addIcon (skin->getIcon (i));

        menuRows.add (new CustomMenuItem (skin->getIcon (SkinIcons::person), "My Account", false));
        menuRows.add (new CustomMenuItem (skin->getIcon (SkinIcons::faders), "Automation", true));
        menuRows.add (new CustomMenuItem (skin->getIcon (SkinIcons::download), "Get Updates", false));
        menuRows.add (new CustomMenuItem (skin->getIcon (SkinIcons::lowPass), {}, false));
        menuRows[2]->setHighlighted (true);
    }

    filterType.setSelectedIndex (0);
    waveType.setSelectedIndex (0);
    addAndMakeVisible (filterType);
    addAndMakeVisible (waveType);
    for (auto* row : menuRows)
        addAndMakeVisible (row);

    window = std::make_unique<SettingsWindow> ("Parameter", new WindowContent());
    addAndMakeVisible (window.get());

    toast = std::make_unique<DisplayWindow> ("Mapped CC 74");
    addAndMakeVisible (toast.get());

    colourEditor = std::make_unique<ColorShifter> (juce::Colour::fromHSV (0.58f, 0.3f, 0.35f, 1.0f));
    addAndMakeVisible (colourEditor.get());

    // Must come last: resized() dereferences the toast, colour editor and window.
    setSize (width, height);
}

EditorWidgetSheet::~EditorWidgetSheet()
{
    // Detaches the children while all members still exist.
    removeAllChildren();
}

void EditorWidgetSheet::resized()
{
    combo.setBounds (10, 10, 170, 24);
    filterType.setBounds (200, 10, 80, 40);
    waveType.setBounds (300, 10, 80, 40);

    const auto menu = getMenuArea().reduced (4);
    for (int i = 0; i < menuRows.size(); ++i)
        menuRows[i]->setBounds (menu.getX(), menu.getY() + i * CustomMenuItem::idealHeight, menu.getWidth(), CustomMenuItem::idealHeight);

    // Moves the toast but keeps the size it already has.
    toast->setBounds (juce::Rectangle<int> (200, 64, 0, 0).withSize (toast->getWidth(), toast->getHeight()));
    colourEditor->setBounds (480, 10, 150, 150);
    window->setTopLeftPosition (10, 190);
}

void EditorWidgetSheet::paint (juce::Graphics& g)
{
    g.fillAll (findSkinColour (*this, SkinPalette::raisedColourId));

    // The menu rows on the skin's pop-up menu background, as in a real menu.
    const auto menu = getMenuArea();
    // The background is drawn from the origin, so the origin moves to the menu area until the
    // saved state is restored.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (menu.getPosition());
    getLookAndFeel().drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());
}

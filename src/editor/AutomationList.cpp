/*
 * Keeps a column of row names in step with the LFOs of a weakly held processor. The processor's
 * change messages and the pop-up's result feed setAutomated, which switches the LFO, edits the
 * names and calls refreshRows; clicks and selection changes go through selectRowsAutomator
 * instead. A row stores nothing but its text, so selecting or deleting one looks its parameter up
 * again with findParameter. Listeners get a change message and then read the new LFO through
 * getSelectedAutomator.
 */
#include "editor/AutomationList.h"

#include "core/InternalPlugin.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinIcons.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"
#include "params/MidiParam.h"

namespace
{
    using P = SkinPalette;

    constexpr int rowNameLength = 10;
    constexpr int minimumPaintedWidth = 50;
    constexpr int textInset = 10;
    constexpr float plusStroke = 1.0f;
    constexpr float emptyTextHeight = 14.0f, rowTextScale = 0.6f;

    // Light means that the default look and feel's theme colour has a brightness of at least 0.5.
    // The isColourSpecified test comes first because findColour asserts on a colour that was not
    // set; without a theme colour the scheme counts as dark.
    bool isLightScheme()
    {
        auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
        return lf.isColourSpecified (P::themeColourId) && lf.findColour (P::themeColourId).getBrightness() >= 0.5f;
    }
}

AutomationList::AutomationList()
    : juce::ListBox ({}, nullptr)
{
    // The skin's plus is a bare outline: the button gives it a body in the
    // text colour so that it reads on the button's background.
    if (auto* skin = StyleSheet::getDefault())
    {
        // A local copy is recoloured, so the skin's own icon keeps its look. setImages copies it
        // again, which is why it may go out of scope here.
        juce::DrawablePath plus (skin->getIcon (SkinIcons::plus));
        const auto ink = findSkinColour (*this, P::textColourId);
        plus.setFill (ink);
        plus.setStrokeFill (ink);
        plus.setStrokeThickness (plusStroke);
        addButton.setImages (&plus);
    }

    addAndMakeVisible (addButton);
    addButton.addListener (this);
    addButton.setEdgeIndent (1);
    // The button takes no keyboard focus, which the list needs for its delete key.
    addButton.setWantsKeyboardFocus (false);
    addButton.setToggleState (true, juce::dontSendNotification);

    setColour (juce::ListBox::backgroundColourId, findSkinColour (*this, P::fieldColourId));
    // The list box is built without a model and gets it here, because the base class is
    // constructed before names, which getNumRows reads.
    setModel (this);
    setOutlineThickness (1);
    setWantsKeyboardFocus (true);
}

AutomationList::~AutomationList()
{
    addButton.removeListener (this);
    if (auto* p = plugin.get())
        p->removeChangeListener (this);
    // The model goes before the base class does: names is destroyed earlier than the ListBox part
    // that would ask for it.
    setModel (nullptr);
}

juce::String AutomationList::rowNameFor (const MidiParam& p)
{
    // The substring enforces the cut even if getName returns more than it was asked for: "Filter
    // Cutoff" becomes "Filter Cut". findParameter compares against this same form, so rows and
    // lookups must both use it.
    return p.getName (rowNameLength).substring (0, rowNameLength);
}

//==============================================================================
void AutomationList::setPlugin (InternalPlugin* processor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* previous = plugin.get())
        previous->removeChangeListener (this);

    plugin = processor;
    if (processor != nullptr)
        processor->addChangeListener (this);

    // Called directly, so the rows match the processor at once instead of after its next change
    // message.
    changeListenerCallback (processor);
}

void AutomationList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* p = plugin.get();
    if (p == nullptr)
        return;

    for (int i = 0; i < p->getNumParams(); ++i)
    {
        const auto* param = p->getParamOrNull (i);
        // Uses getAutomatorIfExists so that merely looking at a parameter does not give it an LFO.
        const auto* a = param != nullptr ? param->getAutomatorIfExists() : nullptr;
        setAutomated (i, a != nullptr && a->isEnabled());
    }
}

MidiParam* AutomationList::findParameter (const juce::String& name) const
{
    if (auto* p = plugin.get())
        for (int i = 0; i < p->getNumParams(); ++i)
            if (auto* param = p->getParamOrNull (i); param != nullptr && rowNameFor (*param) == name)
                return param;

    return nullptr;
}

// Reached from the menu with one parameter and from changeListenerCallback with each parameter in
// turn, so repeating a state must be harmless: a name is added once at most, and removing an
// absent one does nothing.
void AutomationList::setAutomated (int index, bool on)
{
    auto* p = plugin.get();
    auto* param = p != nullptr && index != -1 ? p->getParamOrNull (index) : nullptr;

    if (param == nullptr)
    {
        names.clear();
        selectedAutomator = nullptr;
        selectedRow = -1;
        refreshRows();
        return;
    }

    const auto name = rowNameFor (*param);

    if (on)
    {
        param->getAutomator()->setEnabled (true);
        names.addIfNotAlreadyThere (name);

        // With no LFO selected yet, or the selected one destroyed (the reference is weak), this
        // parameter's becomes the selection. It is looked up by row name, so that it is the same
        // LFO a click on the row would give.
        if (selectedAutomator == nullptr)
        {
            selectedRow = names.size() - 1;
            if (auto* first = findParameter (name))
                selectedAutomator = first->getAutomator();
            sendChangeMessage();
        }

        // Change messages are delivered later and merged, so a second send right after the first
        // costs listeners no extra callback.
        sendChangeMessage();
    }
    else
    {
        names.removeString (name);

        // A parameter that never had an LFO needs none to be off: one made now
        // would take today's value as its base when it is switched on later.
        if (auto* a = param->getAutomatorIfExists())
            a->setEnabled (false);
    }

    refreshRows();
}

void AutomationList::refreshRows()
{
    updateContent();
    // The two flags mean no scrolling and deselecting the other rows. A selectedRow of -1 matches
    // no row and so clears the selection.
    selectRow (selectedRow, true, true);
    // The add button sits below the last row, so it has to be placed again when the number of rows
    // changes.
    resized();
    repaint();
}

//==============================================================================
juce::PopupMenu AutomationList::buildParameterMenu() const
{
    juce::PopupMenu menu;
    auto* p = plugin.get();
    if (p == nullptr)
        return menu;

    juce::String lastGroup;
    int headers = 0;
    // The fixed saturation makes the hue rotation below visible even when the skin's text colour
    // is a grey.
    const auto text = findSkinColour (*this, P::textColourId).withSaturation (0.5f);

    for (int i = 0; i < p->getParameters().size(); ++i)
    {
        auto* param = p->getParamOrNull (i);
        if (param == nullptr)
            continue;

        const auto group = p->getGroupName (i);
        if (group.isNotEmpty())
        {
            // A header is added only where the group name changes. lastGroup survives ungrouped
            // parameters, so a group interrupted by one does not get a second header.
            if (group != lastGroup)
            {
                menu.addSectionHeader (group);
                ++headers;
            }
            lastGroup = group;
            // Ids are index + 1 because a dismissed menu reports 0. The hue turns by a tenth of
            // the circle per header: 0.1 for the first group, 0.2 for the second, back to the
            // start at the tenth.
            menu.addColouredItem (i + 1, rowNameFor (*param), text.withRotatedHue ((float) headers / 10.0f));
        }
        else
        {
            menu.addItem (i + 1, rowNameFor (*param));
        }
    }

    return menu;
}

void AutomationList::buttonClicked (juce::Button*)
{
    if (plugin == nullptr)
        return;

    // The menu returns before a choice is made, and the list may be deleted meanwhile; the weak
    // reference then hands a null list to the callback.
    buildParameterMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                                        [safe = juce::WeakReference<AutomationList> (this)] (int result)
                                        {
                                            menuItemChosenCallback (result, safe.get());
                                        });
}

void AutomationList::menuItemChosenCallback (int result, AutomationList* list)
{
    if (list == nullptr || result < 1)
        return;

    // Undoes the id offset: result 3 is parameter 2.
    list->setAutomated (result - 1, true);
    list->selectRow (list->names.size() - 1, true, true);
}

//==============================================================================
void AutomationList::selectRowsAutomator (int row)
{
    selectedRow = row;
    // An index outside the names yields an empty string. When no parameter matches, the previous
    // LFO stays selected and no message goes out.
    if (auto* param = findParameter (names[row]))
    {
        selectedAutomator = param->getAutomator();
        sendChangeMessage();
    }
}

void AutomationList::selectedRowsChanged (int)
{
    selectRowsAutomator (getSelectedRow (0));
}

void AutomationList::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    selectRowsAutomator (row);
    grabKeyboardFocus();
}

void AutomationList::deleteKeyPressed (int row)
{
    if (row < 0)
        return;

    // Cleared first, so that a later refreshRows does not select the row that moves up into this
    // place.
    selectedRow = -1;
    // The lookup needs the row's text, so it must come before names.remove.
    if (auto* param = findParameter (names[row]))
    {
        param->getAutomator()->setEnabled (false);
        param->sendChangeMessage();
    }

    names.remove (row);
    names.minimiseStorageOverheads();

    // The screen stays on the LFO just switched off: no row may look selected.
    deselectAllRows();
    updateContent();
    resized();
    repaint();
}

//==============================================================================
int AutomationList::getNumRows()
{
    return names.size();
}

void AutomationList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    // The list box also asks for rows beyond the last one to fill its height.
    if (! juce::isPositiveAndBelow (row, names.size()))
        return;

    const auto mixed = findSkinColour (*this, P::textColourId).interpolatedWith (findSkinColour (*this, P::accentColourId), 0.5f);
    auto text = findSkinColour (*this, P::textColourId);

    if (isSelected)
    {
        g.setColour (mixed.withBrightness (0.2f));
        g.fillRect (0, 0, width, height);
        text = mixed.withBrightness (0.8f);
    }

    if (isLightScheme())
        text = text.withBrightness (0.66f);

    g.setColour (text);
    // The text height follows the row: a 22-pixel row gives 13.2.
    g.setFont ((float) height * rowTextScale);
    g.drawText (names[row], textInset, 0, width - 2 * textInset, height, juce::Justification::left, false);
}

void AutomationList::paint (juce::Graphics& g)
{
    // Rows sit on the skin's field colour, like every list and chart.
    setColour (juce::ListBox::backgroundColourId, findSkinColour (*this, P::fieldColourId));
    if (getWidth() >= minimumPaintedWidth)
        juce::ListBox::paint (g);
}

void AutomationList::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);
    paintPanelBackground (g, *this);
    paintLitPanel (g, *this);

    if (names.isEmpty())
    {
        g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Italic", emptyTextHeight));
        g.setColour (isLightScheme() ? findSkinColour (*this, P::controlColourId)
                                     : findSkinColour (*this, P::textColourId).withAlpha ((juce::uint8) 0xb2));
        g.drawText ("Add Automation", juce::Rectangle<int> (5, 4, getWidth() - 10, getHeight() - 4), juce::Justification::centred);
    }
}

void AutomationList::resized()
{
    juce::ListBox::resized();

    // The empty list shows the button centred above the "Add Automation" text. Otherwise it sits 4
    // pixels from the right edge (19 less its size of 15) and 4 below the last row: three 22-pixel
    // rows put it at y = 70.
    if (names.isEmpty())
        addButton.setBounds (getWidth() / 2 - 7, getHeight() / 2 - 23, addButtonSize, addButtonSize);
    else
        addButton.setBounds (getWidth() - 19, names.size() * getRowHeight() + 4, addButtonSize, addButtonSize);
}

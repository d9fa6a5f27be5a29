/*
 * Lays out the plug-in's top bar around the product's panel and opens the screens its buttons and
 * menu lead to. The size flows outwards: resized() places the bar, puts the content under it and
 * then sets its own size from the content's, so a change in the content or the favourites row
 * comes back through childBoundsChanged(). Which controls are visible, and whether the favourites
 * star is toggled, is the state that resized() and getFreeBarArea() read. Clicks arrive in
 * buttonClicked(); menu choices come later, through menuItemChosenCallback(). Painting places the
 * background gradient and the highlight relative to the screen's centre.
 */
#include "editor/AP_Layout.h"

#include "core/InternalPlugin.h"
#include "editor/ColorShifter.h"
#include "editor/CustomMenuItem.h"
#include "editor/PaintHelpers.h"
#include "editor/SettingsWindow.h"
#include "editor/ShownOnDesktop.h"
#include "editor/SkinPalette.h"
#include "editor/StyleSheet.h"
#include "editor/TopBarScreens.h"

namespace
{
    using P = SkinPalette;

    constexpr int meterWidth = 50, metronomeWidth = 130, comboWidth = 100, debugWidth = 35;
    constexpr int favouritesTop = 25, favouritesHeight = 35, colourEditorSize = 150;
    constexpr int tooltipDelayMs = 700;
    // Opacity of the veil over a switched-off panel: 0xbf is about 75%, and 0x59, used in "Live"
    // mode, about 35%.
    constexpr juce::uint8 dimmedAlpha = 0xbf, liveDimmedAlpha = 0x59;

    // In full turns of the hue circle: 0.02 is 7.2 degrees from one admin entry to the next.
    constexpr float adminHueStep = 0.02f;

    // Zero is left out because a popup menu returns it when dismissed. The admin entries take
    // consecutive ids from showDebugId in the order of their text list, so a new entry there also
    // needs a place in this range and, for a rescan, a new lastRescanId.
    enum MenuIds { accountId = 1, coloursId = 3, automationId = 4, updatesId = 5,
                   showDebugId = 6, firstRescanId = 7, lastRescanId = 11 };

    /** The host's copy of a base parameter when the product registered one
        (gestures then reach the host), else the base parameter itself. */
    MidiParam* hostParameterFor (InternalPlugin& p, MidiParam& member)
    {
        // Slots in params may be null. The first other parameter whose value object compares equal
        // wins.
        for (auto* param : p.params)
            if (param != nullptr && param != &member && param->getValueObject() == member.getValueObject())
                return param;
        return &member;
    }

    void setStarImage (juce::DrawableButton& button)
    {
        juce::Path star;
        // Five points, inner radius 5 and outer radius 10 around (10, 10), so the star fills a 20
        // x 20 box before its outline is added.
        star.addStar ({ 10.0f, 10.0f }, 5, 5.0f, 10.0f, 0.0f);
        juce::DrawablePath d;
        d.setPath (star);
        d.setFill (juce::Colours::transparentBlack);
        d.setStrokeFill (juce::Colour (0xffffff00));
        d.setStrokeType (juce::PathStrokeType (2.0f));
        // The button copies the drawable, so a local one is enough; setIcon() relies on the same.
        button.setImages (&d);
    }

    // Without a StyleSheet as the default look-and-feel there are no icons; an empty path then
    // leaves the button blank and callers need no null check.
    juce::DrawablePath iconOrEmpty (int index)
    {
        if (auto* skin = StyleSheet::getDefault())
            return skin->getIcon (index);
        return {};
    }

    void setIcon (juce::DrawableButton& button, int index)
    {
        const auto icon = iconOrEmpty (index);
        button.setImages (&icon);
    }
}

AP_Layout::AP_Layout (juce::Component* c, InternalPlugin& p)
    : content (c),
      notificationScreen (&p),
      cpuMonitor (p),
      enabledButton (hostParameterFor (p, p.intPlugEnabled)),
      liveButton (hostParameterFor (p, p.live)),
      quickLaunch (p),
      plugin (p),
      presetsComboBox (&p),
      tooltips (*this, tooltipDelayMs)
{
    // The content is used without further checks, here and in resized(), so null is not allowed.
    jassert (content != nullptr);
    addAndMakeVisible (content.get());
    addChildComponent (notificationScreen);
    // The tempo box shows in every bar: tap tempo and the beat display are
    // the product's only view of the transport.
    addAndMakeVisible (metronome);
    addAndMakeVisible (cpuMonitor);
    addAndMakeVisible (enabledButton);
    addAndMakeVisible (liveButton);
    addChildComponent (quickLaunch);

    setStarImage (favouritesButton);
    favouritesButton.setClickingTogglesState (true);
    // The toggle state itself says whether the favourites row is open; resized() reads it, so a
    // new layout is all a click needs.
    favouritesButton.onClick = [this] { resized(); };
    addChildComponent (favouritesButton);

    addAndMakeVisible (presetsComboBox);

    nextButton.setTooltip ("Next Preset");
    nextButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    previousButton.setTooltip ("Previous Preset");
    previousButton.setConnectedEdges (juce::Button::ConnectedOnRight);

    setIcon (menuButton, SkinIcons::menu);
    menuButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    setIcon (saveButton, SkinIcons::folderAdd);
    saveButton.setTooltip ("Save preset");
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    setIcon (browseButton, SkinIcons::search);
    browseButton.setTooltip ("Browse presets");
    browseButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);

    for (auto* b : std::initializer_list<juce::Button*> { &nextButton, &previousButton, &saveButton, &browseButton })
        b->setColour (P::controlColourId, juce::Colours::transparentBlack);

    menuButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00ffd700));
    menuButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00ffd700));

    // All five are added hidden. The menu button is shown just after the loop, the others by
    // showPresetControls().
    for (auto* b : std::initializer_list<juce::Button*> { &nextButton, &previousButton, &saveButton, &browseButton, &menuButton })
    {
        b->setToggleState (true, juce::dontSendNotification);
        b->addListener (this);
        addChildComponent (b);
    }
    addAndMakeVisible (menuButton);

    debugButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffa500));
    debugButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffa500));
    debugButton.addListener (this);

    // Opaque promises that paint() covers every pixel, as nothing behind the bar is drawn; paint()
    // keeps this by filling the whole area.
    setOpaque (true);
    setRepaintsOnMouseActivity (true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    // Comes before the first layout, because resized() places the preset controls only while the
    // preset box is visible.
    showPresetControls();
    plugin.addListener (this);

    setSize (content->getWidth(), content->getHeight());
    // setSize() calls resized() only when the size changes, so content of size 0 x 0 would
    // otherwise leave the bar without a layout. The size given above is just a start: resized()
    // enlarges it by the bar and the margins.
    resized();
}

// The plug-in must forget this listener before anything is torn down. The children are walked from
// last to first because deleting a panel removes it from the child list and shifts the indices
// after it.
AP_Layout::~AP_Layout()
{
    plugin.removeListener (this);

    // The colour panel deletes itself when it closes; one still open goes
    // with the bar, on the thread that closes the editor, not at shutdown.
    for (int i = getNumChildComponents(); --i >= 0;)
        if (auto* panel = dynamic_cast<ColorShifter*> (getChildComponent (i)))
            delete panel;

    for (auto* b : std::initializer_list<juce::Button*> { &nextButton, &previousButton, &saveButton, &browseButton, &menuButton, &debugButton })
        b->removeListener (this);
}

void AP_Layout::showPresetControls()
{
    for (auto* c : std::initializer_list<juce::Component*> { &presetsComboBox, &previousButton, &nextButton, &saveButton, &browseButton, &favouritesButton })
        c->setVisible (true);
}

//==============================================================================
void AP_Layout::resized()
{
    const auto w = getWidth();

    // The right-hand group is placed from the edge inwards, each control against the one before
    // it, so this order matters.
    menuButton.setBounds (w - margin - rowHeight, barY, rowHeight, rowHeight);
    menuButton.setVisible (true);
    menuButton.toFront (false);

    cpuMonitor.setBounds (menuButton.getX() - meterWidth - margin, barY, meterWidth, rowHeight);

    if (metronome.isVisible())
        metronome.setBounds (cpuMonitor.getX() - metronomeWidth - margin, barY, metronomeWidth, rowHeight);

    juce::PluginDescription description;
    plugin.fillInPluginDescription (description);
    auto x = margin;
    // Instruments and the standalone application have no use for the two switches here. They are
    // left unplaced and the preset controls start at the margin instead.
    if (! description.isInstrument && plugin.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
    {
        enabledButton.setBounds (margin, barY, rowHeight, rowHeight);
        liveButton.setBounds (margin + rowHeight, barY, rowHeight, rowHeight);
        x = liveButton.getRight() + margin;
    }

    if (presetsComboBox.isVisible())
    {
        previousButton.setBounds (x, barY, rowHeight, rowHeight);
        presetsComboBox.setBounds (previousButton.getRight(), barY, comboWidth, rowHeight);
        nextButton.setBounds (presetsComboBox.getRight(), barY, rowHeight, rowHeight);
        saveButton.setVisible (true);
        saveButton.setBounds (nextButton.getRight() + margin, barY, rowHeight, rowHeight);
        browseButton.setBounds (saveButton.getRight(), barY, rowHeight, rowHeight);
        favouritesButton.setBounds (browseButton.getRight(), barY, rowHeight, rowHeight);
    }

    if (sharedData->debugMode)
    {
        // Added on demand, and harmless to repeat on later layouts because the button is then
        // already a child.
        addAndMakeVisible (debugButton);
        // The debug button sits against whichever control is leftmost in the right-hand group.
        const auto right = metronome.isVisible() ? metronome.getX() : cpuMonitor.getX();
        debugButton.setBounds (right - debugWidth, barY, debugWidth, rowHeight);
        content->resized();
    }

    const auto favouritesOn = favouritesButton.getToggleState();
    quickLaunch.setVisible (favouritesOn);
    if (favouritesOn)
        quickLaunch.setBounds (margin, favouritesTop, w - 2 * margin, favouritesHeight);

    // With favourites open, the row ends at 25 + 35 = 60 and the content starts a margin below it.
    const auto top = favouritesOn ? quickLaunch.getBottom() + margin : contentTopWithoutFavourites;
    content->setTopLeftPosition (margin, top);

    const auto wantedWidth = content->getWidth() + 2 * margin, wantedHeight = content->getBottom() + 2 * margin;
    // The new size triggers a nested resized(), which places everything measured from the right
    // edge again with the new width. It finds the size already as wanted, which ends the
    // recursion. Content 500 high under an open favourites row makes the bar 560 plus three
    // margins high.
    if (getWidth() != wantedWidth || getHeight() != wantedHeight)
        setSize (wantedWidth, wantedHeight);
}

// The stretch between the rightmost visible control on the left and the leftmost one on the right,
// in the bar's own unscaled coordinates. AP_Editor puts its badge there. It relies on positions
// set by resized().
juce::Rectangle<int> AP_Layout::getFreeBarArea() const
{
    auto left = margin;
    // A switch that was not placed has its right edge at 0 and so does not move the limit.
    for (const auto* c : std::initializer_list<const juce::Component*> { &enabledButton, &liveButton, &previousButton, &presetsComboBox,
                                                                       &nextButton, &saveButton, &browseButton, &favouritesButton })
        if (c->isVisible())
            left = juce::jmax (left, c->getRight());

    auto right = getWidth() - margin;
    // The parent test leaves out the debug button until debug mode has made it a child.
    for (const auto* c : std::initializer_list<const juce::Component*> { &debugButton, &metronome, &cpuMonitor, &menuButton })
        if (c->isVisible() && c->getParentComponent() == this)
            right = juce::jmin (right, c->getX());

    // A margin is taken off at both ends, so a gap of two margins or less leaves nothing.
    if (right - left <= 2 * margin)
        return {};

    return { left + margin, barY, right - left - 2 * margin, rowHeight };
}

void AP_Layout::childBoundsChanged (juce::Component* child)
{
    // These two determine the bar's height. JUCE reports only real changes of bounds, so the calls
    // that resized() itself causes die out.
    if (child == content.get() || child == &quickLaunch)
        resized();
}

//==============================================================================
juce::Point<int> AP_Layout::vectorToScreenCentre() const
{
    // Off the desktop there is no screen position to measure; a zero vector centres the effects on
    // the bar.
    if (! isShownOnDesktop (*this))
        return {};

    const auto area = findUserArea (*this);
    // With the usable area centred at (960, 520) and the bar at (500, 400), the result is (460,
    // 120).
    return area.getCentre() - getScreenBounds().getCentre();
}

void AP_Layout::paint (juce::Graphics& g)
{
    shiftColours();
    const auto raised = findColour (P::raisedColourId);
    g.fillAll (findColour (P::backgroundColourId));

    const auto v = vectorToScreenCentre().toFloat();
    const auto centre = getBoundsInParent().getCentre().toFloat() + v;
    // The hue turns with the bar's width: 900 / 15000 is 0.06 of a turn, about 22 degrees.
    const auto dark = raised.withMultipliedBrightness (0.75f).withRotatedHue ((float) getWidth() / 15000.0f);

    // Radial, from the first point to the second. Both contain v, so the radius is the distance of
    // the bar's centre from its parent's origin and stays the same when the window moves; only the
    // position shifts. For 900 x 600 unscaled that is about 541.
    juce::ColourGradient gradient (raised, centre, dark, v, true);
    // 0.75 x 1.2 = 0.9, so the brightness falls slowly to 90% at two thirds of the radius and then
    // faster to 75% at the rim.
    gradient.addColour (0.66, dark.withMultipliedBrightness (1.2f));
    g.setGradientFill (gradient);
    g.fillAll();
}

void AP_Layout::paintOverChildren (juce::Graphics& g)
{
    const auto background = findColour (P::backgroundColourId);

    if (plugin.intPlugEnabled.getRealValue() == 0.0f)
    {
        // The veil lies over the children and starts 24 pixels down, leaving the strip above it
        // undimmed. AP_Editor::tick() asks for the repaint when either switch changes.
        g.setColour (background.withAlpha (plugin.live.getRealValue() != 0.0f ? liveDimmedAlpha : dimmedAlpha));
        g.fillRect (getLocalBounds().withTrimmedTop (24));
    }

    // Drawn last, so the veil does not dim it.
    highlight.paint (g, getLocalBounds(), vectorToScreenCentre().toFloat(), background);
}

//==============================================================================
void AP_Layout::openScreen (const juce::String& title, juce::Component* screen)
{
    SettingsWindow::open (title, screen, &plugin);
    // Runs after the window is opened. The save, account, automation, updater and debug screens
    // all pass through here; the preset browser makes the same call itself.
    tooltips.watchWindows();
}

void AP_Layout::buttonClicked (juce::Button* b)
{
    if (b == &menuButton)
    {
        // The menu does not block, so the editor may be closed while it is open; the weak
        // reference then yields null and the choice is dropped.
        buildMainMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton),
                                       [safe = juce::WeakReference<AP_Layout> (this)] (int result)
                                       {
                                           if (auto* bar = safe.get())
                                           {
                                               // Without a compositor the menu's pixels stay until the editor
                                               // repaints there, and in a host the exposure that asks for it can
                                               // wait unread until the next input: it repaints now.
                                               bar->getTopLevelComponent()->repaint();
                                               menuItemChosenCallback (result, bar);
                                           }
                                       });
    }
    else if (b == &saveButton)
    {
        openScreen ("Save Preset", TopBarScreens::createSavePanel (plugin));
        resized();
    }
    else if (b == &browseButton)
    {
        TopBarScreens::openPresetBrowser (plugin);
        tooltips.watchWindows();
    }
    else if (b == &nextButton)
    {
        plugin.nextPreset();
    }
    else if (b == &previousButton)
    {
        plugin.previousPreset();
    }
}

// Built anew for each click, so the icons, the text colour and the developer entries match the
// present skin and account.
juce::PopupMenu AP_Layout::buildMainMenu()
{
    juce::PopupMenu menu;
    const auto addItem = [&menu] (int id, int icon, const char* text, const char* title)
    {
        menu.addCustomItem (id, std::make_unique<CustomMenuItem> (iconOrEmpty (icon), text, false), nullptr, title);
    };

    addItem (accountId, SkinIcons::home, "My Account", "Account");
    addItem (coloursId, SkinIcons::colourSquare, "Change Colors", "Change Colors");
    addItem (automationId, SkinIcons::sine, "Automation", "Automation");
    addItem (updatesId, SkinIcons::download, "Get Updates", "Get Updates");

    if (sharedData->isDeveloperAccount())
    {
        juce::PopupMenu admin;
        auto colour = findColour (P::textColourId);
        const char* items[] = { "Show Debug", "Refresh Current Preset", "Refresh All Presets",
                                "Download All Pack Presets", "Export Current", "Export All Packs" };
        for (int i = 0; i < (int) std::size (items); ++i)
        {
            // The list index sets the id: "Show Debug" gets 6 and "Export All Packs" gets 11,
            // equal to lastRescanId.
            admin.addColouredItem (showDebugId + i, items[i], colour, true, false);
            colour = colour.withRotatedHue (adminHueStep);
        }

        menu.addSubMenu ("Admin", admin, true, iconOrEmpty (SkinIcons::faders).createCopy());
    }

    return menu;
}

void AP_Layout::menuItemChosenCallback (int result, AP_Layout* bar)
{
    if (bar == nullptr)
        return;

    switch (result)
    {
        case accountId:    bar->openAccountScreen(); break;
        case automationId: bar->openAutomationScreen(); break;
        case updatesId:    bar->openUpdater(); break;

        case coloursId:
        {
            auto* skin = StyleSheet::getDefault();
            // No member keeps this pointer: the panel deletes itself on closing, or the bar's
            // destructor does it. Without a StyleSheet it starts from transparent black.
            auto* shifter = new ColorShifter (skin != nullptr ? skin->findColour (P::themeColourId) : juce::Colour());
            bar->addAndMakeVisible (shifter);
            shifter->setBounds (bar->getWidth() / 2 - colourEditorSize / 2, 0, colourEditorSize, colourEditorSize);
            // A component can take the focus only once it is showing, so this follows adding and
            // placing it.
            shifter->grabKeyboardFocus();
            break;
        }

        case showDebugId:
        {
            // A plug-in without a debug component returns null, and no window opens.
            if (auto* debug = bar->plugin.createDebugComponent())
                bar->openScreen ("DEBUG", debug);
            bar->resized();
            break;
        }

        default:
            // Ids 7 to 11 become rescan kinds 0 to 4. A dismissed menu returns 0, fails this test
            // and does nothing.
            if (result >= firstRescanId && result <= lastRescanId)
                TopBarScreens::startContentRescan (bar->plugin, result - firstRescanId);
            break;
    }
}

void AP_Layout::openAccountScreen()    { openScreen ("My Account", TopBarScreens::createAccountScreen (plugin)); }
void AP_Layout::openAutomationScreen() { openScreen ("Automation", TopBarScreens::createAutomationScreen (plugin)); }
void AP_Layout::openUpdater()          { openScreen ("Brevilon Software Plugins", TopBarScreens::createUpdaterPanel (plugin)); }

// The listener interface demands this method. The processor calls it on the thread that reports
// the change, so component work added here would first have to move to the message thread.
void AP_Layout::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    // Nothing to do on the bar itself; the preset box and the slots follow on their own.
}

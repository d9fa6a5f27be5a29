#pragma once

#include "core/MySharedData.h"
#include "editor/BV_Button.h"
#include "editor/BarHighlight.h"
#include "editor/CPU_Monitor.h"
#include "editor/HoverTooltips.h"
#include "editor/ColorShiftingComponent.h"
#include "editor/MetronomeWidget.h"
#include "editor/NotificationScreen.h"
#include "editor/PresetQuickLaunch.h"
#include "editor/PresetsComboBox.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class InternalPlugin;

/** The editor's main child: an 18-pixel bar (the "Enabled" and "Live"
    switches, preset stepping around the preset box, save, browse, the
    favourites star, the tempo box, the load meter and the main menu) above
    the product's panel, which it owns. It sizes itself around the panel (and
    the favourites row while the star is on), so the editor scales it as a
    whole. Its buttons and menu open the framework's screens as windows over
    the editor. Message thread. */
class AP_Layout : public ColorShiftingComponent,
                  public juce::Button::Listener,
                  public juce::ComboBox::Listener,
                  public juce::AudioProcessorListener
{
public:
    /** Takes ownership of the content. */
    AP_Layout (juce::Component* content, InternalPlugin& processor);
    ~AP_Layout() override;

    void showPresetControls();

    /** The main menu's result: 1 account, 3 colours, 4 automation, 5 updates,
        6..11 the developer items; 0 or anything else does nothing. */
    static void menuItemChosenCallback (int result, AP_Layout* bar);

    void openAccountScreen();
    void openAutomationScreen();
    void openUpdater();

    /** The main menu as the menu button shows it. */
    juce::PopupMenu buildMainMenu();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    juce::Component& getContent() noexcept { return *content; }

    /** The free stretch of the bar's row between the preset controls and the
        controls at the right end (debug button, tempo box, load meter), a
        margin away from both; empty when they meet. */
    juce::Rectangle<int> getFreeBarArea() const;

    static constexpr int barY = 4, rowHeight = 18, contentTopWithoutFavourites = 26, margin = 4;

    // The bar's parts, public for the editor's tests and snapshots.
    std::unique_ptr<juce::Component> content;
    NotificationScreen notificationScreen;
    MetronomeWidget metronome;
    CPU_Monitor cpuMonitor;
    BV_Button enabledButton, liveButton;
    PresetQuickLaunch quickLaunch;
    juce::DrawableButton favouritesButton { "favorites", juce::DrawableButton::ImageOnButtonBackground };

private:
    InternalPlugin& plugin;
    juce::SharedResourcePointer<MySharedData> sharedData;

public:
    PresetsComboBox presetsComboBox;
    juce::TextButton nextButton { ">" }, previousButton { "<" };
    juce::DrawableButton menuButton { "menu", juce::DrawableButton::ImageOnButtonBackground },
                         saveButton { "save program", juce::DrawableButton::ImageOnButtonBackground },
                         browseButton { "browse presets", juce::DrawableButton::ImageOnButtonBackground };
    juce::TextButton debugButton { "DEBUG" };

    BarHighlight highlight;
    HoverTooltips tooltips;

private:

    juce::Point<int> vectorToScreenCentre() const;
    void openScreen (const juce::String& title, juce::Component* screen);

    JUCE_DECLARE_WEAK_REFERENCEABLE (AP_Layout)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Layout)
};

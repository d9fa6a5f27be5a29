#pragma once

#include "editor/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class InternalPlugin;

/** Ten favourite preset slots under the top bar. A click on an empty slot
    stores the current preset, on a filled one loads it, on its "x" empties
    it. The names live in the processor's favourites, which the per-plug-in
    settings file keeps: the bar shows them once the processor has read its
    settings (taking them when they arrive, if the editor came first), and
    gives back only the slots the user changed, so an editor opened early
    never writes empty names over the user's list. Message thread. */
class PresetQuickLaunch : public ColorShiftingComponent,
                          private juce::ChangeListener
{
public:
    class PresetButton;

    explicit PresetQuickLaunch (InternalPlugin& processor);
    ~PresetQuickLaunch() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    PresetButton& getSlot (int index) noexcept { return *slots[index]; }

    /** Writes the slots the user changed into the processor's favourites
        (the destructor does it too). */
    void storeChangedSlots();

    /** True once the slots show the processor's favourites. */
    bool hasReadFavourites() const noexcept { return favouritesRead; }

    static constexpr int numSlots = 10;

private:
    InternalPlugin& plugin;
    juce::OwnedArray<PresetButton> slots;
    bool favouritesRead = false;

    void readFavourites();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetQuickLaunch)
};

/** One slot: a preset name or empty. */
class PresetQuickLaunch::PresetButton : public ColorShiftingComponent,
                                        public juce::AudioProcessorListener
{
public:
    explicit PresetButton (InternalPlugin& processor);
    ~PresetButton() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    /** What a click at x does: store, empty or load. */
    void clickAt (int x);

    const juce::String& getPresetName() const noexcept { return presetName; }

    /** Sets the name as read from the favourites (not a change by the user). */
    void showName (const juce::String& name);

    bool isChangedByUser() const noexcept { return changedByUser; }

    static constexpr int clearZoneWidth = 25;

private:
    InternalPlugin& plugin;
    juce::String presetName;
    bool changedByUser = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetButton)
};

#pragma once

#include "editor/ColorShiftingComponent.h"

/** A chooser that shows one of several vector icons and offers all of them
    in a pop-up menu (one icon row per item). Owners set the index right after
    construction and listen for the change message, then read the index.
    An index outside the list shows the background only. Message thread only. */
class BV_IconComboBox : public ColorShiftingComponent,
                        public juce::ChangeBroadcaster
{
public:
    explicit BV_IconComboBox (const juce::String& name);
    ~BV_IconComboBox() override;

    /** Appends a copy drawn as 2-pixel lines (joints and ends kept) in the
        seed colour (10021) at brightness 0.8, without fill. */
    void addIcon (const juce::DrawablePath& icon);

    /** Stores a different index, repaints and sends a change message; the
        same index does nothing. */
    void setSelectedIndex (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }

    int getNumIcons() const noexcept { return icons.size(); }
    const juce::DrawablePath* getIcon (int index) const noexcept { return icons[index]; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;
    void lookAndFeelChanged() override { colourChanged(); }

protected:
    /** Keeps the height at most half the width (position and width kept). */
    void limitHeight();

    void clearIcons() { icons.clear(); }

private:
    int selectedIndex = -1;
    juce::OwnedArray<juce::DrawablePath> icons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BV_IconComboBox)
};

#pragma once

#include "editor/BV_IconComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The hover and press behaviour of the small chooser in a chart's corner,
    shared by the filter chart and the wave display: the chooser fades in
    while the pointer is over its chart, out when the pointer leaves, and
    (when pressFades is set) out while the chart is pressed.

    It also tells the chooser's change messages that only repeat what the
    chart showed from its model apart from a user's pick: the chooser sends a
    change message for every new index, also for the one the chart sets to
    show its model, and such an echo must not write the model back (it would
    turn a value the chooser has no icon for into the icon's value, or undo a
    newer change of the model). Message thread only. */
class ChooserFader
{
public:
    ChooserFader (juce::Component& chart, BV_IconComboBox& chooser);
    ~ChooserFader();

    static constexpr int hoverInMs = 250, hoverOutMs = 1000, pressMs = 500;

    void mouseEntered();
    void mouseExited();
    void pressed();
    void released();

    bool pressFades = true;

    /** Shows an index that stands for the model's current value. */
    void showModelIndex (int index);

    /** True when the chooser holds an index that a user picked, rather than
        the one showModelIndex set last. */
    bool isUserPick() const noexcept { return chooser.getSelectedIndex() != modelIndex; }

    juce::ComponentAnimator& getAnimator() noexcept { return animator; }

private:
    juce::Component& chart;
    BV_IconComboBox& chooser;
    juce::ComponentAnimator animator;
    int modelIndex = -1;

    JUCE_DECLARE_NON_COPYABLE (ChooserFader)
};

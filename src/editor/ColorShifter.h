#pragma once

#include "editor/ColorShiftingComponent.h"

/** The colour editor: a small panel with three sliders for the hue, the
    saturation and the brightness of the skin's seed colour. Every change
    re-derives the skin at once and re-skins every open window of the process.
    The panel stays open until the user presses the mouse anywhere else in the
    process's windows, another component takes the keyboard focus from it, or
    Escape is pressed in its window; then it closes itself (it is removed and
    deleted). Its opener gives it the keyboard focus, but in a host the panel
    may never win it, and the host's window may take the focus back at any
    moment: its staying open depends on neither. Message thread only. */
class ColorShifter : public ColorShiftingComponent,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     private juce::Timer,
                     public juce::DeletedAtShutdown
{
public:
    /** Starts from the seed's hue, its saturation (at most 0.33) and its
        brightness (0.05 .. 0.65), and the skin's current contrast. */
    explicit ColorShifter (juce::Colour seed);
    ~ColorShifter() override;

    /** Applies the sliders: the seed of that hue at full saturation and that
        brightness, with the saturation and contrast, to the skin; then sends
        a look-and-feel change through every window. */
    void applyColours();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override;

    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    void parentHierarchyChanged() override;

    juce::Slider hueSlider, contrastSlider, saturationSlider, brightnessSlider;

    static constexpr int checkFocusMs = 100;

private:
    /** Presses anywhere in the process, to see those outside the panel. */
    struct OutsidePresses : juce::MouseListener
    {
        explicit OutsidePresses (ColorShifter& p) : panel (p) {}
        void mouseDown (const juce::MouseEvent&) override;
        ColorShifter& panel;
    };

    /** Escape pressed anywhere in the panel's window, wherever the focus is. */
    struct EscapeKey : juce::KeyListener
    {
        explicit EscapeKey (ColorShifter& p) : panel (p) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;
        ColorShifter& panel;
    };

    OutsidePresses outsidePresses { *this };
    EscapeKey escapeKey { *this };
    juce::Component::SafePointer<juce::Component> keysFrom;
    bool closing = false;

    void closeIfFocusTakenElsewhere();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShifter)
};

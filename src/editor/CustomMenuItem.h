#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A pop-up menu row with an icon, an optional text and a tick state. A click
    on the row triggers its item. With text, the icon sits in a square at the
    left and the text follows; without, the icon is stretched over the row. */
class CustomMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    /** Keeps a copy of the icon, drawn with 1-pixel lines. */
    CustomMenuItem (const juce::DrawablePath& icon, const juce::String& text, bool ticked);
    ~CustomMenuItem() override;

    /** 25 high and 100 wide, or wider when the text needs it: the icon's
        square, the text and a padding at the right end. */
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;

    /** Highlighted by the menu, or under a hovering mouse or pen, or under a
        pressing finger (a resting finger does not count). */
    bool isRowHighlighted() const;

    const juce::DrawablePath& getIcon() const noexcept { return icon; }

    static constexpr int idealWidth = 100, idealHeight = 25, textPadding = 8;

    /** The font of the row's text. */
    static juce::Font textFont();

private:
    juce::DrawablePath icon;
    juce::String text;
    bool ticked;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomMenuItem)
};

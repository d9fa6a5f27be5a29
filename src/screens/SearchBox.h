#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The one-line field of a store or library search.

    A label that opens its editor on a single click and holds a placeholder
    whenever the user has nothing typed: emptying the field brings the
    placeholder back (announced to listeners), so readers see the placeholder,
    never an empty text, and treat it as "no search". It draws its own look: a
    hint with the skin's magnifier while it waits for input (its text is a
    single space, or contains "Search"), otherwise the text with a clear mark
    "X" in the square at its right end; a click in that square clears it.
    Message thread only. */
class SearchBox : public juce::Label
{
public:
    SearchBox (const juce::String& componentName, const juce::String& placeholderText);
    ~SearchBox() override;

    const juce::String& getPlaceholder() const noexcept { return placeholder; }

    /** True while the text is the placeholder or the single space a click on it leaves. */
    bool isShowingNoSearch() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The skin's browse icon, the magnifier the hint shows. */
    static constexpr int hintIconIndex = 61;

    /** The colour of the clear mark: dark red moved most of the way toward grey. */
    static juce::Colour clearMarkColour();

protected:
    void textWasChanged() override;
    void editorShown (juce::TextEditor*) override;

private:
    const juce::String placeholder;

    bool isHintState() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchBox)
};

/*
 * Runs a one-line search field whose text is its whole state: the placeholder, a single space, or
 * what the user typed. A press on the placeholder swaps it for the space without telling
 * listeners, and the label then opens its editor. Emptying the field, by typing or by the clear
 * mark, brings the placeholder back through textWasChanged. Painting chooses between the hint and
 * the typed text from that same text.
 */
#include "screens/SearchBox.h"

#include "editor/BV_TextEditor.h"
#include "editor/PaintHelpers.h"
#include "editor/StyleSheet.h"

namespace
{
    constexpr int textColour = 10006, backgroundColour = 10000, deepBackgroundColour = 10034;
    const juce::String singleSpace (" ");
}

SearchBox::SearchBox (const juce::String& componentName, const juce::String& placeholderText)
    : juce::Label (componentName, placeholderText), placeholder (placeholderText)
{
    setJustificationType (juce::Justification::centred);
    setEditable (true, false, false);
    setColour (juce::Label::textColourId, findSkinColour (*this, textColour));
    setText (placeholder, juce::dontSendNotification);
}

SearchBox::~SearchBox() = default;

juce::Colour SearchBox::clearMarkColour()
{
    // Two thirds of the way to grey gives roughly (103, 56, 56).
    return juce::Colour (0xff8b0000).interpolatedWith (juce::Colour (0xff555555), 0.66f);
}

bool SearchBox::isShowingNoSearch() const
{
    const auto text = getText();
    return text == placeholder || text == singleSpace;
}

bool SearchBox::isHintState() const
{
    const auto text = getText();
    return text.contains ("Search") || text == singleSpace;
}

void SearchBox::textWasChanged()
{
    // The label calls this before it tells its listeners, so after a clearing they already read
    // the placeholder. The nested setText comes back here once, finds text, and stops.
    if (getText().isEmpty())
        setText (placeholder, juce::sendNotification);
}

void SearchBox::mouseDown (const juce::MouseEvent& e)
{
    // Quiet, because a space still means no search. A press in the clear square on an untouched
    // field passes through the space and ends at the placeholder again.
    if (getText() == placeholder)
        setText (singleSpace, juce::dontSendNotification);

    // The square at the right end clears the field; the label opens its
    // editor when the button goes up.
    if (e.x > getWidth() - getHeight())
        setText ({}, juce::sendNotification);
}

void SearchBox::editorShown (juce::TextEditor* editor)
{
    BV_TextEditor::stopPointerPoll (*editor);
    editor->setColour (juce::TextEditor::backgroundColourId, findSkinColour (*this, backgroundColour));
    editor->setColour (juce::TextEditor::textColourId, findColour (juce::TextEditor::textColourId));
}

void SearchBox::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    // Stored on the label because editorShown copies this colour from it into the editor.
    setColour (juce::TextEditor::textColourId, findSkinColour (*this, textColour));

    g.setColour (findSkinColour (*this, deepBackgroundColour));
    g.fillRect (1, 1, w - 2, h - 2);

    const auto ink = findSkinColour (*this, backgroundColour).withBrightness (0.8f);
    const auto textArea = juce::Rectangle<int> (4, 2, w - 8, h - 4);
    g.setFont (getFont());
    g.setColour (ink);

    if (isHintState())
    {
        if (auto* skin = StyleSheet::getDefault())
        {
            // The icon is a square with a margin of 5 pixels: in a field of 200 x 24 its side is
            // 14 and its left edge at 181.
            const auto side = (float) (h - 10);
            auto icon = skin->getIcon (hintIconIndex).getPath();
            icon.applyTransform (icon.getTransformToScaleToFit ({ (float) w - side - 5.0f, 5.0f, side, side }, true));
            g.strokePath (icon, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }

        g.drawText ("Search", textArea, juce::Justification::centredLeft, false);
    }
    else
    {
        g.drawText (getText(), textArea, juce::Justification::centredLeft, false);

        g.setColour (clearMarkColour());
        g.setFont (juce::Font ((float) (h - 4)));
        g.drawText ("X", juce::Rectangle<int> (w - h, 0, h, h), juce::Justification::centred, false);
    }

    paintControlBackground (g, *this);
}

#include "editor/BV_TextEditor.h"

namespace
{
    // The text editor's press listener is a private member of a private
    // type. An explicit instantiation may name it (access is not checked
    // there), and hands its member pointer to this function.
    struct PressListener
    {
        friend auto pressListenerOf (PressListener);
    };

    template <typename Tag, auto member>
    struct Exposed
    {
        friend auto pressListenerOf (Tag) { return member; }
    };

    template struct Exposed<PressListener, &juce::TextEditor::globalMouseListener>;
}

BV_TextEditor::BV_TextEditor (const juce::String& componentName)
    : juce::TextEditor (componentName)
{
    stopPointerPoll (*this);
}

void BV_TextEditor::stopPointerPoll (juce::TextEditor& editor)
{
    // The listener is a juce::MouseListener through a private base: the cast
    // notation converts to it all the same. The editor's own destructor
    // removes it again, which finds nothing to remove.
    const auto& listener = editor.*pressListenerOf (PressListener {});
    juce::Desktop::getInstance().removeGlobalMouseListener ((juce::MouseListener*) &listener);
}

BV_TextEditor::~BV_TextEditor() = default;

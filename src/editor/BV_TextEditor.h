#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's text box: a juce::TextEditor that does not keep the
    pointer polled while it lives.

    JUCE's text editor registers itself with juce::Desktop for every mouse
    press in the process, only to learn whether the last press landed in it,
    which it asks about when clicks outside it are to dismiss a touch
    screen's virtual keyboard. As long as any such listener exists,
    juce::Desktop asks the window system where the pointer is ten times a
    second: on Linux a synchronous round trip to the X server on the message
    thread, which stalls it for as long as a busy server takes to answer.
    This box takes that registration back when it is made. It looks and
    behaves as a juce::TextEditor; the virtual keyboard's dismissal by
    outside clicks, which needs the registration, cannot be turned on.
    Message thread only, like every component. */
class BV_TextEditor : public juce::TextEditor
{
public:
    explicit BV_TextEditor (const juce::String& componentName = {});
    ~BV_TextEditor() override;

    void setClicksOutsideDismissVirtualKeyboard (bool) = delete;

    /** Takes back the registration of a text editor made elsewhere (a
        label's editor, made by JUCE), so that it too leaves the pointer
        alone. Its dismissal of the virtual keyboard by outside clicks then
        no longer works. Message thread. */
    static void stopPointerPoll (juce::TextEditor& editor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BV_TextEditor)
};

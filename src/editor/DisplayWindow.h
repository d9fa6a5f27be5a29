#pragma once

#include "editor/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A toast: a small box of text in the middle of the main display that
    shrinks, darkens and fades away over two seconds, then goes. Made with
    `show` (or `new`) and forgotten (showMessageWindow does that); it ignores
    the mouse and the keyboard. Message thread only (or with it locked).

    Making and destroying a native window takes the window system several
    round trips, too long for one message. So while an editor is open (it
    holds a WindowKeeper), a toast that has faded does not delete itself:
    it hides its window and waits as the spare, which the next toast reuses.
    Otherwise, and when a spare already waits, it deletes itself.

    For the same reason the window keeps its size while the toast fades: the
    box is drawn shrinking inside it and the window is clipped to the box
    (NativeWindows), so that it looks as if the window itself shrank. Only the
    window's opacity follows the fade. */
class DisplayWindow : public ColorShiftingComponent,
                      private juce::Timer,
                      public juce::DeletedAtShutdown
{
public:
    explicit DisplayWindow (const juce::String& text);
    ~DisplayWindow() override;

    /** A toast for the text, in the spare's window when one waits. */
    static DisplayWindow* show (const juce::String& text);

    /** The faded toast whose hidden window waits for the next one, or nullptr. */
    static DisplayWindow* getSpare() noexcept;

    /** Each open editor holds one: while one lives, a faded toast keeps its
        window as the spare; the last one to go deletes the spare. Made and
        deleted on any thread that may make and delete components. */
    struct WindowKeeper
    {
        WindowKeeper();
        ~WindowKeeper();
        JUCE_DECLARE_NON_COPYABLE (WindowKeeper)
    };

    /** The toast's size for a text: 15 per character (code point) plus 80, by 60. */
    static juce::Rectangle<int> sizeFor (const juce::String& text);

    /** The box as drawn now, in the toast's own coordinates: the whole toast
        until its fade shrinks it about its centre. */
    juce::Rectangle<int> getBoxBounds() const noexcept { return box.getBounds(); }

    /** Timer ticks since the toast was shown on the desktop. */
    float getTicks() const noexcept { return ticks; }
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

    static constexpr int tickMs = 50, fadeMs = 2000;

private:
    /** Going onto the display is done in steps, each at a timer tick of its
        own, so that no single message holds the message thread for long: the
        text is drawn off-screen soon after construction, for about a
        millisecond per tick (the first use of the typeface's glyphs, each of
        which reads its kerning with every other glyph of the face), the
        display is asked once whether it can clip windows and the X library
        reads its text tables (each once per process, see NativeWindows), the
        native window is made unmapped at the first regular tick (its
        round trips to the window system) and mapped a short step later (its
        first paint follows), when the fade starts. The spare's window is
        there already: it is mapped a short step after the text is drawn.
        Calls posted from one step would not do: the event loop runs every
        message posted meanwhile in the same pass. */
    enum class Step { prepare, askDisplay, loadTextTables, makeWindow, show, fading };
    static constexpr int stepMs = 10, glyphStepMs = 1;
    static constexpr double glyphBudgetMs = 1.0;

    /** What the fade moves: never on the screen nor in the toast (a child
        would be shown by the animator, and ask the window system whether it
        is showing at each move), it carries the box's bounds and alpha for
        the animator and tells the toast of each change. */
    struct FadingBox : juce::Component
    {
        std::function<void()> onChange;
        void moved() override        { if (onChange != nullptr) onChange(); }
        void resized() override      { if (onChange != nullptr) onChange(); }
        void alphaChanged() override { if (onChange != nullptr) onChange(); }
    };

    float ticks = 0.0f;
    juce::String text;
    FadingBox box;
    std::unique_ptr<juce::ComponentAnimator> animator;
    Step step = Step::prepare;
    int charactersPrepared = 0;

    void timerCallback() override;

    void start (const juce::String& newText);
    void prepareGlyphs();
    void makeHiddenWindow();
    void showAndFade();
    void followBox();
    void finish();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};

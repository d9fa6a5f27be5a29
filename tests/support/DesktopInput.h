#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Real input for tests of widgets: pointer and key events made by the X
    server's test extension (XTest), so they reach JUCE exactly as a user's
    do, with the server's own button and modifier state. Needs a display;
    the suite runs under Xvfb.

    Test processes share one display: a DesktopInput holds the DesktopLock
    for its lifetime, so keep it to the part of a test that drives the
    pointer; meanwhile no other test process takes the keyboard focus.
    Every action waits until JUCE has handled its events and what they
    posted, however long that takes on a busy machine; effects that come
    later (timers, other threads) need a wait for their own state. */
class DesktopInput
{
public:
    DesktopInput();
    ~DesktopInput();

    /** False without a display or without the test extension. */
    bool isAvailable() const noexcept;

    void moveTo (juce::Point<int> screenPosition);
    void press (int button = 1);
    void release (int button = 1);

    /** Holds shift, ctrl or alt (juce::ModifierKeys flags) until releaseModifiers. */
    void holdModifiers (int modifierFlags);
    void releaseModifiers();

    void click (juce::Point<int> screenPosition, int button = 1);
    void doubleClick (juce::Point<int> screenPosition);

    /** Press at from, move in steps to to, release. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 8);

    /** Types letters (capitals with shift), digits, '.', '-', '@', '_', ' ' and
        "\n" (return), "\b" (backspace) or "\x1b" (escape). */
    void type (const juce::String& text);

    /** The screen position of a point of a component. */
    static juce::Point<int> at (const juce::Component&, juce::Point<int> local);
    static juce::Point<int> centreOf (const juce::Component&);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    int heldModifiers = 0;
    juce::Point<int> pointer;

    void settle();
    void sendTo (juce::Point<int> screenPosition, const std::function<void()>& send);
    void sendKeys (const std::function<void()>& send);
};

/** Puts a component on the desktop as a plain window at a screen position and
    waits until it shows; makes X errors non-fatal for this process first.
    Removes it from the desktop when destroyed. */
class TestWindow
{
public:
    TestWindow (juce::Component& content, juce::Point<int> topLeft = { 200, 150 });
    ~TestWindow();

private:
    juce::Component& content;
};

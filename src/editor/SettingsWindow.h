#pragma once

#include "core/MySharedData.h"
#include "editor/ColorShiftingComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class WindsDownOnClose;

/** A titled floating panel with a close button ("X") and a "Desktop" button
    that owns one content component: how every screen of the editor is shown.

    It normally lives in a Screen, the dimmed overlay over the main display;
    a press on its title strip or its "Desktop" button detaches it onto the
    desktop as a free window that the title strip drags.

    Each window records the processor its content belongs to (none for screens
    of the whole process). Contents hold pointers into their processor, so the
    processor's destruction deletes its own windows, wherever they are, and
    leaves other instances' alone (`closeWindowsOf`).

    The usual way to open a screen is `SettingsWindow::open`; nobody keeps a
    pointer to the window, its content or its screen. A content closes its
    window by hiding itself. Message thread only, but for closeWindowsOf. */
class SettingsWindow : public ColorShiftingComponent,
                       private juce::ComponentListener,
                       public juce::DeletedAtShutdown
{
public:
    /** Takes ownership of the content and sizes itself to the content's size
        plus 20 by 40. `owner` is the processor the content belongs to. */
    SettingsWindow (const juce::String& title, juce::Component* content, const juce::AudioProcessor* owner = nullptr);
    ~SettingsWindow() override;

    /** Opens the content in a new window with the title, inside a new Screen
        centred on the main display. Returns the window, which lives on its own
        from now on (for tests and for callers that place it). */
    static SettingsWindow* open (const juce::String& title, juce::Component* content, const juce::AudioProcessor* owner);

    /** Like open, but the Screen reaches the display in steps at ticks of
        their own (Screen::Arrival::inSteps): for contents so large that their
        window's arrival at once would hold the message thread too long. */
    static SettingsWindow* openInSteps (const juce::String& title, juce::Component* content, const juce::AudioProcessor* owner);

    /** The processor that a screen opened from this component belongs to: the
        owner of the window it sits in, else the processor of the editor it
        sits in; nullptr when neither. */
    static const juce::AudioProcessor* findOwnerFor (const juce::Component& opener);

    /** Detaches the window from its parent onto the desktop, where it stays
        at the same place on the screen; does nothing for a window that is
        already there or has no parent. The Screen that held it goes. */
    void moveToDesktop();

    /** Deletes the window, and with it the Screen that hosts it. A content
        that WindsDownOnClose is told so, and the window is hidden and leaves
        the list of open windows at once; the content, then the window and its
        Screen, go at later ticks (ClosingWindows). */
    void close();

    /** Deletes every window (on the desktop or in a Screen) whose content
        belongs to the processor, closed ones whose parts have not gone yet
        included. Any thread: elsewhere than on the message
        thread it holds the message thread while it deletes them, and gives
        up when the message thread does not answer within a few seconds. */
    static void closeWindowsOf (const juce::AudioProcessor* owner);

    /** Every window alive in the process, in the order they were made. */
    static juce::Array<SettingsWindow*> getOpenWindows();

    const juce::String& getWindowTitle() const noexcept    { return title; }
    juce::Component* getContent() const noexcept           { return content.get(); }
    const juce::AudioProcessor* getOwner() const noexcept  { return owner; }
    juce::Button& getCloseButton() noexcept                { return closeButton; }
    juce::Button& getDesktopButton() noexcept              { return desktopButton; }

    static constexpr int titleHeight = 30, border = 10;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    juce::SharedResourcePointer<MySharedData> sharedData;
    const juce::AudioProcessor* owner;
    juce::String title;
    std::unique_ptr<juce::Component> content;
    juce::TextButton closeButton { "X" };
    juce::DrawableButton desktopButton { "Desktop", juce::DrawableButton::ImageOnButtonBackground };
    juce::ComponentDragger dragger;

    void componentVisibilityChanged (juce::Component&) override;
    void closeInStages (WindsDownOnClose&, juce::Component& topLevel);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};

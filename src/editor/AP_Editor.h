#pragma once

#include "core/IdlingTimer.h"
#include "core/MySharedData.h"
#include "editor/AP_Layout.h"
#include "editor/DisplayWindow.h"
#include "editor/WindowClockTicks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

class InternalPlugin;

/** The plug-in editor: the top bar with the product's panel, scaled as a
    whole to the editor's width at a fixed aspect ratio. It restores the skin's
    scheme and its own size from the user data and stores both when it
    closes, renders through OpenGL when the user data says so, draws the
    version badge over everything, re-tints its colour-shifting children when
    the window moves, and in "Live" mode switches the effect on while the
    mouse is pressed anywhere in it. Message thread. */
class AP_Editor : public juce::AudioProcessorEditor,
                  private IdlingTimer
{
public:
    /** Takes ownership of content. */
    AP_Editor (juce::Component* content, InternalPlugin* processor);
    ~AP_Editor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    /** Attaches the OpenGL context (true) or detaches it (false); the choice
        is what the editor stores as "useGL" when it closes. */
    void setOpenGLEnabled (bool shouldBeEnabled);
    /** True once a native OpenGL context renders the editor. */
    bool isOpenGLActive() const;
    /** The user's switch: the stored "useGL" (on by default) or the last
        setOpenGLEnabled. */
    bool isOpenGLWanted() const noexcept { return openGLWanted; }

    juce::Component* getContent() const noexcept { return layout.content.get(); }
    AP_Layout& getLayout() noexcept { return layout; }

    /** True when the default look-and-feel's theme colour (10021) has a
        brightness of at least 0.5; a look-and-feel without it reads as dark. */
    static bool isLightTheme();

    /** The global desktop scale for displays of these user-area widths:
        min (1280, narrowest) / 1280. */
    static float desktopScaleFor (const juce::Array<int>& userAreaWidths);

    /** The text of the version badge. */
    static juce::String versionText();

    /** Where the version badge is drawn, in the editor's coordinates: at the
        right end of the free stretch of the top bar, where it covers no
        control; empty (no badge) when the bar has no room for it. */
    juce::Rectangle<int> getBadgeBounds() const;

    /** Clears each frame to black when OpenGL renders the editor. */
    struct CustomOpenGlRenderer : juce::OpenGLRenderer
    {
        void newOpenGLContextCreated() override {}
        void renderOpenGL() override;
        void openGLContextClosing() override {}
    };

    juce::TextButton openGLButton { "openGL" };

private:
    // While an editor is open, a faded message window keeps its window for the next.
    const DisplayWindow::WindowKeeper messageWindowsKept;
    AP_Layout layout;
    juce::OpenGLContext openGLContext;
    CustomOpenGlRenderer renderer;
    juce::SharedResourcePointer<MySharedData> sharedData;
    InternalPlugin* plugin;
    bool openGLWanted = false;
    int lastScreenX = 0, lastScreenY = 0;
    float lastEnabled = -1.0f, lastLive = -1.0f;

    // "Live" as this editor last saw it, and "Enabled" as it was while "Live"
    // was off: turning "Live" off again gives that back.
    bool liveSeenOn = false;
    float enabledBeforeLive = 1.0f;

    // The idle ticks of the whole plug-in share this window's wake-ups.
    WindowClockTicks clockTicks { *this };

    /** Notes a change of "Live" since the last look: remembers "Enabled"
        while it is off, and restores it when it has just gone off. */
    void followLiveSwitch();

    bool tick() override;
    void applyDesktopScale();
    void restoreSize();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Editor)
};

/*
 * Hosts one AP_Layout at its natural size and fits it to the window with a scale transform. Width
 * leads: resized() derives the scale and the height from it, and childBoundsChanged() feeds a
 * change in the layout's own size back into the aspect ratio and resized(). tick() polls for what
 * arrives without an event here: window moves and the "Enabled" and "Live" switches. The "Live"
 * logic hangs on liveSeenOn and enabledBeforeLive, which tick(), mouseDown() and mouseUp() update
 * through followLiveSwitch() before acting on the switch. The constructor reads the stored choices
 * and the destructor writes them back.
 */
#include "editor/AP_Editor.h"

#include "core/InternalPlugin.h"
#include "editor/ColorShifter.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"
#include "editor/SkinSettings.h"
#include "editor/StyleSheet.h"

namespace
{
    using P = SkinPalette;

    const juce::Identifier useGLId ("useGL");
    constexpr int timerMs = 100, referenceWidth = 1280;
    constexpr float tallestShare = 0.95f;
    constexpr int badgeWidth = 40, badgeHeight = 14;
    // 0x66 is 102 of 255, a 40% fill that lets the bar show through.
    constexpr juce::uint8 badgeFillAlpha = 0x66;
}

AP_Editor::AP_Editor (juce::Component* c, InternalPlugin* p)
    : juce::AudioProcessorEditor (p), IdlingTimer (timerMs, timerMs, 0), layout (c, *p), plugin (p)
{
    addAndMakeVisible (layout);
    // The renderer has to be set before the context is attached, which setOpenGLEnabled() may do
    // further down in this constructor.
    openGLContext.setRenderer (&renderer);

    // The user's choice, kept as it was read by editors that do not act on it.
    if (auto tree = sharedData->getProductTree(); tree.isValid())
        openGLWanted = (bool) tree.getProperty (useGLId, true);

    if (plugin->mainInstance)
    {
        if (auto tree = sharedData->getProductTree(); tree.isValid())
        {
            SkinSettings::restore (tree);
            if (openGLWanted)
                setOpenGLEnabled (true);
            // The editor has no parent yet, so the top-level component is the editor itself and
            // its children pick up the restored colours.
            if (auto* top = getTopLevelComponent())
                top->sendLookAndFeelChange();
        }

        addChildComponent (openGLButton);
        openGLButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff006400));
        openGLButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff008000));
        openGLButton.setColour (P::controlColourId, juce::Colour (0xff008000));
        openGLButton.setClickingTogglesState (true);
        // Set without notification, so that showing the stored choice does not run onClick.
        openGLButton.setToggleState (openGLWanted, juce::dontSendNotification);
        openGLButton.onClick = [this] { setOpenGLEnabled (openGLButton.getToggleState()); };
    }

    applyDesktopScale();

    const auto w = layout.getWidth(), h = layout.getHeight();
    // A 900 x 600 layout may be dragged from 600 x 400 up to 1800 x 1200.
    setResizeLimits (2 * w / 3, 2 * h / 3, 2 * w, 2 * h);
    setResizable (true, true);
    if (h > 0)
        getConstrainer()->setFixedAspectRatio ((double) w / (double) h);

    restoreSize();

    removeMouseListener (this);
    // With nested events on, presses on child controls reach mouseDown() and mouseUp() too; "Live"
    // depends on that.
    addMouseListener (this, true);

    // An even tick, in step with the plug-in's other idle timers.
    start();
}

AP_Editor::~AP_Editor()
{
    // No tick may reach the layout once teardown has begun.
    stop();
    removeMouseListener (this);

    sharedData->setWindowSize (plugin->getName(), getBounds());
    if (auto tree = sharedData->getProductTree(); tree.isValid())
    {
        if (auto* skin = StyleSheet::getDefault())
            SkinSettings::store (tree, *skin);
        // What the user chose, not whether a context had been made yet: a
        // window closed before its context existed keeps the choice.
        tree.setProperty (useGLId, openGLWanted, nullptr);
    }

    // Detached here and not left to the members: the renderer is declared after the context, so it
    // is destroyed first, and a context still attached would go on calling it.
    openGLContext.detach();
}

//==============================================================================
float AP_Editor::desktopScaleFor (const juce::Array<int>& widths)
{
    // Starting from the reference width caps the scale at 1: widths 1920 and 1024 give 1024 / 1280
    // = 0.8, while an empty list or only wide displays give 1. Widths of zero or less are skipped.
    auto s = referenceWidth;
    for (auto w : widths)
        if (w > 0)
            s = juce::jmin (s, w);
    return (float) s / (float) referenceWidth;
}

void AP_Editor::applyDesktopScale()
{
    juce::Array<int> widths;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        widths.add (display.userArea.getWidth());

    const auto scale = desktopScaleFor (widths);
    // The factor applies to every JUCE window in the process, so it is set only when it differs.
    if (! juce::approximatelyEqual (scale, juce::Desktop::getInstance().getGlobalScaleFactor()))
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
}

// Only the stored width is used; the height follows from the layout's present shape, which may
// differ from the one at the last close. Needs the layout's size, so it runs after the layout is
// built.
void AP_Editor::restoreSize()
{
    const auto w = layout.getWidth(), h = layout.getHeight();
    if (w < 1 || h < 1)
    {
        // A layout without a size has no ratio to divide by; the editor still gets a non-empty
        // size.
        setSize (100, 100);
        return;
    }

    const auto ratio = (double) w / (double) h;
    const auto stored = sharedData->getWindowSize (plugin->getName()).getWidth();
    if (stored < 1)
    {
        setSize (w, h);
        return;
    }

    setSize (stored, (int) (stored / ratio));

    auto tallest = 0;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        tallest = juce::jmax (tallest, display.userArea.getHeight());

    // setSize() does not pass through the constrainer, so the height is limited here. A 900 x 600
    // layout stored at width 1200 becomes 1200 x 800; if the tallest display has 700 usable
    // pixels, it shrinks to about 997 x 665.
    if (tallest > 0 && getHeight() > tallest)
        setSize ((int) (ratio * tallestShare * tallest), (int) (tallestShare * tallest));
}

//==============================================================================
void AP_Editor::resized()
{
    const auto w = layout.getWidth(), h = layout.getHeight();
    if (w < 1 || h < 1)
        return;

    const auto scale = (float) getWidth() / (float) w;
    // The layout keeps its natural size and only the transform scales it, so its own code works in
    // unscaled coordinates.
    layout.setTransform (juce::AffineTransform::scale (scale));
    layout.setBounds (0, 0, w, h);

    // Pulls the height back to the layout's shape. The nested resized() sees the same width,
    // computes the same height and stops there. At width 1350, a 900 x 601 layout gives 901.
    if (getHeight() != (int) ((float) h * scale))
        setSize (getWidth(), (int) ((float) h * scale));

    if (sharedData->debugMode)
    {
        openGLButton.setVisible (true);
        openGLButton.setBounds (getWidth() / 2 - 50, 30, 60, 20);
        layout.resized();
    }
}

// The layout resizes itself, for instance when its favourites row opens. The ratio is renewed
// before resized(), which keeps the editor's width and changes its height: 900 x 600 growing to
// 900 x 640 makes an editor 900 wide 640 high.
void AP_Editor::childBoundsChanged (juce::Component* child)
{
    if (child != &layout)
        return;

    if (layout.getHeight() > 0)
        getConstrainer()->setFixedAspectRatio (juce::jmax (0.0, (double) layout.getWidth() / (double) layout.getHeight()));
    resized();
}

bool AP_Editor::tick()
{
    if (auto* top = getTopLevelComponent(); top != nullptr && top->isOnDesktop())
    {
        const auto position = top->getScreenPosition();
        // The layout's gradient is placed relative to the screen, so a moved window needs
        // repainting even though nothing in it changed.
        if (position.x != lastScreenX || position.y != lastScreenY)
        {
            lastScreenX = position.x;
            lastScreenY = position.y;
            repaint();
        }
    }

    // "Live" switched by the host, a controller or a preset.
    followLiveSwitch();

    // The bar dims the panel while the effect is off: follow the switches.
    const auto enabled = plugin->intPlugEnabled.getRealValue(), live = plugin->live.getRealValue();
    // Both remembered values start at -1, so a switch at 0 or 1 counts as changed on the first
    // tick.
    if (enabled != lastEnabled || live != lastLive)
    {
        lastEnabled = enabled;
        lastLive = live;
        layout.repaint();
    }
    return false;
}

//==============================================================================
void AP_Editor::followLiveSwitch()
{
    // The write goes through the button's parameter, which may be the host's copy, so the host
    // learns of the restored value.
    auto* enabled = layout.enabledButton.getMidiParam();
    const auto liveOn = plugin->live.getRealValue() != 0.0f;

    // With "Enabled" at 1, turning "Live" on freezes enabledBeforeLive at 1. Releases of the mouse
    // then set "Enabled" to 0, and when "Live" goes off the 1 is written back. While "Live" stays
    // off, each call takes a new snapshot.
    if (! liveOn && liveSeenOn && enabled->getValue() != enabledBeforeLive)
        enabled->setValueNotifyingHost (enabledBeforeLive);
    else if (! liveOn)
        enabledBeforeLive = enabled->getValue();

    liveSeenOn = liveOn;
}

void AP_Editor::mouseDown (const juce::MouseEvent&)
{
    // A press on the "Live" switch has flipped it already (the switch takes
    // the press before the editor does): "Enabled" as it was before, or back.
    followLiveSwitch();

    if (plugin->live.getRealValue() != 0.0f)
        layout.enabledButton.getMidiParam()->setValueNotifyingHost (1.0f);
}

void AP_Editor::mouseUp (const juce::MouseEvent&)
{
    // Notes a "Live" change before the release acts on it. If this press turned "Live" off,
    // "Enabled" is restored and the test below leaves it alone.
    followLiveSwitch();

    if (plugin->live.getRealValue() != 0.0f)
        layout.enabledButton.getMidiParam()->setValueNotifyingHost (0.0f);
}

juce::String AP_Editor::versionText()
{
    // Two decimals are kept, so 1.5 reads "1.50".
    return juce::String ((double) MySharedData::getVersionNumber(), 2);
}

juce::Rectangle<int> AP_Editor::getBadgeBounds() const
{
    // The conversion includes the layout's transform, so the height divided by rowHeight is the
    // current scale. At 1.5 the badge measures 60 x 21.
    const auto free = getLocalArea (&layout, layout.getFreeBarArea().toFloat());
    const auto scale = free.getHeight() / (float) AP_Layout::rowHeight;
    const auto badge = juce::Rectangle<float> ((float) badgeWidth * scale, (float) badgeHeight * scale);
    if (free.isEmpty() || free.getWidth() < badge.getWidth())
        return {};

    return badge.withPosition (free.getRight() - badge.getWidth(), free.getCentreY() - badge.getHeight() / 2.0f)
                .getSmallestIntegerContainer();
}

void AP_Editor::paintOverChildren (juce::Graphics& g)
{
    // Most repaints are of a widget elsewhere: the badge's text is laid out
    // only when the badge itself is painted again.
    const auto badge = getBadgeBounds();
    if (badge.isEmpty() || ! g.clipRegionIntersects (badge))
        return;

    // The colour panel opens over the bar: the badge never covers it.
    for (auto* child : getChildren())
        for (auto* inner : child->getChildren())
            if (dynamic_cast<ColorShifter*> (inner) != nullptr && inner->isVisible()
                && getLocalArea (inner, inner->getLocalBounds()).intersects (badge))
                return;

    const auto& lf = getLookAndFeel();
    const auto fill = lf.findColour (P::backgroundColourId).withAlpha (badgeFillAlpha);
    g.setColour (fill);
    g.fillRoundedRectangle (badge.toFloat(), 3.0f);

    // Read against the bar's surface under the translucent fill.
    const auto behind = lf.findColour (P::raisedColourId).overlaidWith (fill);
    g.setColour (legibleOn (lf.findColour (P::textColourId), behind));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f * (float) badge.getHeight() / (float) badgeHeight,
                           juce::Font::italic));
    g.drawText (versionText(), badge, juce::Justification::centred, true);
}

//==============================================================================
void AP_Editor::setOpenGLEnabled (bool on)
{
    // Recorded apart from the context's state, because attaching only asks for a context and the
    // native one may come later or not at all.
    openGLWanted = on;

    if (on)
    {
        if (! openGLContext.isAttached())
            openGLContext.attachTo (*this);
    }
    else
    {
        openGLContext.detach();
    }
}

bool AP_Editor::isOpenGLActive() const
{
    return openGLContext.isAttached() && openGLContext.getRawContext() != nullptr;
}

// JUCE calls this on its OpenGL rendering thread, before the components are drawn over the frame.
// It must not touch the editor's members.
void AP_Editor::CustomOpenGlRenderer::renderOpenGL()
{
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        juce::gl::glClearColor (0.0f, 0.0f, 0.0f, 1.0f);
        juce::gl::glClear (juce::gl::GL_COLOR_BUFFER_BIT | juce::gl::GL_DEPTH_BUFFER_BIT | juce::gl::GL_STENCIL_BUFFER_BIT);
    }
}

bool AP_Editor::isLightTheme()
{
    const auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    // A missing colour is replaced by black, which reads as dark. Brightness is the largest of the
    // three channels: pure blue counts as light, grey 0x7f (0.498) as dark and grey 0x80 (0.502)
    // as light.
    const auto theme = lf.isColourSpecified (SkinPalette::themeColourId) ? lf.findColour (SkinPalette::themeColourId)
                                                                          : juce::Colours::black;
    return theme.getBrightness() >= 0.5f;
}

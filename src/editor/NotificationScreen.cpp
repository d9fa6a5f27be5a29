/*
 * Covers the parent with a dimmed layer and a centred message box while the processor is busy. The
 * timer calls poll, which decides visibility, asks for a repaint and moves the dot count; paint
 * then reads the processor again for the message and the download bar. The processor is held
 * weakly, so each method that needs it fetches the pointer afresh and does nothing useful when it
 * is gone.
 */
#include "editor/NotificationScreen.h"

#include "core/InternalPlugin.h"
#include "editor/PaintHelpers.h"
#include "editor/SkinPalette.h"

namespace
{
    using P = SkinPalette;
    constexpr int boxWidth = 210, boxHeight = 90, textHeight = 15;
    constexpr int barWidth = 120, barHeight = 12, barGap = 4, barMinimumFill = 18;
}

NotificationScreen::NotificationScreen (InternalPlugin* p)
    : IdlingTimer (refreshMs, refreshMs, 0), plugin (p)
{
    toFront (false);
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);
    // Setting a size here already runs resized() and so fitToParent(). There is no parent yet, so
    // the size comes from findUserArea until the overlay is added to one.
    setSize (10, 10);
    // An even tick, in step with the plug-in's other idle timers.
    start();
}

NotificationScreen::~NotificationScreen()
{
    // Stopped first, while dotCount and the weak reference that tick() uses still exist.
    stop();
}

bool NotificationScreen::isDownloading() const
{
    auto* p = plugin.get();
    return p != nullptr && p->webClient.isDownloading();
}

juce::String NotificationScreen::getMessage() const
{
    auto* p = plugin.get();
    if (p == nullptr)
        return {};

    const auto dots = juce::String::repeatedString (".", dotCount);
    // A download wins over a load when both are under way.
    if (isDownloading())
        return dots + " Downloading " + dots;
    if (p->isLoading())
        return dots + " Loading " + dots;
    return {};
}

void NotificationScreen::poll()
{
    auto* p = plugin.get();
    if (p == nullptr)
        return;

    if (! (isDownloading() || p->isLoading()))
    {
        setVisible (false);
        return;
    }

    setVisible (true);
    repaint();
    // Runs through 0, 1, 2, 3 and back to 0. The repaint above only marks the area, so the paint
    // that follows shows the new count.
    dotCount = (dotCount + 1) % 4;
}

void NotificationScreen::fitToParent()
{
    // Only the size is taken: the user area's position is in screen coordinates and means nothing
    // inside a parent.
    const auto area = getParentComponent() != nullptr ? getParentComponent()->getLocalBounds() : findUserArea (*this);
    // setSize leads back here through resized(); the sizes are equal by then, which ends the
    // recursion.
    if (getWidth() != area.getWidth() || getHeight() != area.getHeight())
        setSize (area.getWidth(), area.getHeight());
}

// The overlay always covers its parent: it follows the parent's size here
// rather than while painting.
void NotificationScreen::resized()                { fitToParent(); }
void NotificationScreen::parentSizeChanged()      { fitToParent(); }
void NotificationScreen::parentHierarchyChanged() { fitToParent(); }

void NotificationScreen::paint (juce::Graphics& g)
{
    auto* p = plugin.get();
    if (p == nullptr)
        return;

    shiftColours();

    const auto w = getWidth(), h = getHeight();
    g.fillAll (findColour (P::backgroundColourId).withAlpha ((juce::uint8) 0x80));

    // A small parent shrinks the box to half its size: at 400 by 300 the box is 200 by 90.
    const auto bw = juce::jmin (boxWidth, w / 2), bh = juce::jmin (boxHeight, h / 2);
    const auto bx = w / 2 - bw / 2, by = h / 2 - bh / 2;
    drawRoundedBox (g, juce::Rectangle<int> (bx, by, bw, bh).toFloat(), findColour (P::raisedColourId));

    const auto text = findColour (P::textColourId);
    g.setColour (text);
    g.drawText (getMessage(), juce::Rectangle<int> (bx, h / 2 - textHeight, bw, textHeight), juce::Justification::centred, true);

    if (isDownloading())
    {
        const auto progress = juce::jlimit (0.0f, 1.0f, (float) p->webClient.getDownloadProgress() / 100.0f);
        g.setColour (text.interpolatedWith (findColour (P::accentColourId), progress));
        g.drawRect (w / 2 - barWidth / 2, h / 2 + barGap, barWidth, barHeight, 1);

        const auto inner = barWidth - 4;
        // The fill starts at 18 pixels so that a bar at 0 % is visible. With 116 inside the
        // outline, 0 % gives 116 - 98 = 18, 50 % gives 116 - 49 = 67 and 100 % gives 116.
        const auto fill = inner - juce::jmin ((float) inner, (float) (inner - barMinimumFill) * (1.0f - progress));
        g.fillRect ((float) (w / 2 - barWidth / 2 + 2), (float) (h / 2 + barGap + 2), fill, (float) (barHeight - 4));
    }
}

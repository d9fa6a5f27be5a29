#include "editor/HoverTooltips.h"

#include <algorithm>

namespace
{
    bool pointerIsOverAWindow()
    {
        return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() != nullptr;
    }
}

HoverTooltips::HoverTooltips (juce::Component& owner, int delayMs) : delay (delayMs)
{
    watch (owner);
}

HoverTooltips::~HoverTooltips()
{
    cancelPendingUpdate();
    window.reset();
    for (auto& c : watched)
        if (c != nullptr)
            c->removeMouseListener (this);
}

void HoverTooltips::watch (juce::Component& c)
{
    c.addMouseListener (this, true);
    watched.emplace_back (&c);
}

void HoverTooltips::watchWindows()
{
    std::erase_if (watched, [] (const auto& c) { return c == nullptr; });

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        const auto known = std::any_of (watched.begin(), watched.end(),
                                        [c] (const auto& w) { return w == c || w->isParentOf (c); });
        if (c != window.get() && ! known)
            watch (*c);
    }
}

void HoverTooltips::pointerInside()
{
    watchWindows();
    if (window != nullptr)
        return;

    // JUCE's tooltip window, as the plug-in has always had it: over every
    // window, drawn by the skin.
    window = std::make_unique<juce::TooltipWindow> (nullptr, delay);
    window->setOpaque (false);
}

void HoverTooltips::mouseExit (const juce::MouseEvent&)
{
    // The window the pointer moves to is watched before it enters there.
    watchWindows();

    // Between two windows the pointer is over neither for a moment: the
    // events of the move are all handled before the window is dropped.
    if (window != nullptr)
        triggerAsyncUpdate();
}

void HoverTooltips::handleAsyncUpdate()
{
    if (! pointerIsOverAWindow())
        window.reset();
}

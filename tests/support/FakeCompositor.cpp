/*
 * Claims the compositing-manager selection of the default screen through a window that is never
 * mapped, and gives it up on destruction; without a display it stays inert.
 */
#include "support/FakeCompositor.h"

#include <X11/Xlib.h>

#include <string>

struct FakeCompositor::Impl
{
    Display* display = nullptr;
    Window owner = 0;
    Atom selection = 0;
};

FakeCompositor::FakeCompositor() : impl (std::make_unique<Impl>())
{
    impl->display = XOpenDisplay (nullptr);
    if (impl->display == nullptr)
        return;

    // The selection name ends in the screen number, so screen 0 gives _NET_WM_CM_S0.
    const auto name = "_NET_WM_CM_S" + std::to_string (DefaultScreen (impl->display));
    impl->selection = XInternAtom (impl->display, name.c_str(), False);
    impl->owner = XCreateSimpleWindow (impl->display, DefaultRootWindow (impl->display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (impl->display, impl->selection, impl->owner, CurrentTime);
    // Waits until the server has processed the claim, so other clients see the owner once
    // construction ends.
    XSync (impl->display, False);
}

FakeCompositor::~FakeCompositor()
{
    if (impl->display == nullptr)
        return;

    XDestroyWindow (impl->display, impl->owner);
    XCloseDisplay (impl->display);
}

bool FakeCompositor::isOwner() const noexcept
{
    return impl->display != nullptr && XGetSelectionOwner (impl->display, impl->selection) == impl->owner;
}

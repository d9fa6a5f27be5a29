#pragma once

#include <memory>

/** Owns the display's compositing-manager selection (`_NET_WM_CM_S<n>`)
    while it lives, as a running compositor does, without compositing
    anything. For tests of what the plug-in does with and without one; use
    it on an X server of the test's own, since every process on the server
    sees it. */
class FakeCompositor
{
public:
    FakeCompositor();
    ~FakeCompositor();

    /** False without a display, or when another owner holds the selection. */
    bool isOwner() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

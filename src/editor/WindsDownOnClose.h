#pragma once

/** A window's content whose parts take long to let go (a worker thread, large
    trees, thousands of components). When its window is closed, the window
    hides at once and the content goes a few ticks later, when it says it is
    ready, and the window after it (ClosingWindows): closing looks instant and
    never holds the message thread for the whole teardown. */
class WindsDownOnClose
{
public:
    virtual ~WindsDownOnClose() = default;

    /** The window has closed and no longer shows the content: start ending
        its work (without waiting for it). Message thread. */
    virtual void windowClosed() = 0;

    /** True once deleting the content waits for nothing. Message thread. */
    virtual bool hasWoundDown() const = 0;
};

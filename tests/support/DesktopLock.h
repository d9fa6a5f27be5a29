#pragma once

/** The lock that test processes sharing one display hold while they drive
    the pointer and keys, and while they move the keyboard focus.

    Without a window manager, a new window that takes the keyboard focus
    takes it from whatever another process was doing: an open label editor
    commits, an open menu closes, typed keys go astray. Holding this lock
    around every focus change keeps the focus with the process whose input
    is in progress.

    Counted per process (the lock underneath belongs to the whole process):
    nested holders on any thread of one process never wait for each other. */
class DesktopLock
{
public:
    /** Waits up to timeoutMs for other processes to let go; carries on
        without the lock when that runs out. A test that drives the pointer
        holds the lock for its whole run, and under a parallel run several
        can be queued: the wait stays just under a test's time-out (300 s). */
    explicit DesktopLock (int timeoutMs = 240000);
    ~DesktopLock();

    /** False when the wait ran out and the holder carries on without it. */
    bool isHeld() const noexcept { return held; }

    DesktopLock (const DesktopLock&) = delete;
    DesktopLock& operator= (const DesktopLock&) = delete;

private:
    bool held = false;
};

/** From now on, every keyboard-focus change that JUCE makes in this process
    waits for the desktop lock. Does nothing without a display. */
void guardFocusChangesWithTheDesktopLock();

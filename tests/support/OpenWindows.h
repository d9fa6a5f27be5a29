#pragma once

#include "editor/ClosingWindows.h"
#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "support/HostHarness.h"

/** Closes every settings window and screen a test left open, waits for
    windows that close a part per tick to have gone, then lets their last
    messages run. */
inline void closeOpenWindows()
{
    for (auto* w : SettingsWindow::getOpenWindows())
        w->close();
    pumpMessagesUntil ([] { return ClosingWindows::getNumClosing() == 0; }, 10000);
    for (auto* s : Screen::getOpenScreens())
        delete s;
    pumpMessages (20);
}

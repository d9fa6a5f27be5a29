#pragma once

#include "editor/Screen.h"
#include "editor/SettingsWindow.h"
#include "support/HostHarness.h"

/** Closes every settings window and screen a test left open, then lets
    their last messages run. */
inline void closeOpenWindows()
{
    for (auto* w : SettingsWindow::getOpenWindows())
        w->close();
    for (auto* s : Screen::getOpenScreens())
        delete s;
    pumpMessages (20);
}

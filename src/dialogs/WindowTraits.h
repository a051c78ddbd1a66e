// Window-manager traits of the dialogs that Qt has no property for.
#pragma once

class QWidget;

namespace nimbolo {

// Asks the window manager to keep the top-level window out of the taskbar
// (_NET_WM_STATE_SKIP_TASKBAR). Call before the window is first shown; does
// nothing where the windows are not X11 windows.
void KeepOutOfTaskbar(QWidget* window);

// Makes `window` the active window again and gives it the input focus, also
// without a window manager.
void ActivateAgain(QWidget* window);

} // namespace nimbolo

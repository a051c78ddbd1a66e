// The windows that frames are drawn into: black, borderless, in a 24-bit
// TrueColor visual where the server has one, so that frames go out
// unconverted whatever the default visual.
#pragma once

#include <string_view>

struct _XDisplay;

namespace nimbolo {

// A 1 x 1 window at (left, top) of `parent`, selecting `eventMask`, and
// override-redirect when asked. `colormap` receives the colormap made for it
// (0 when the default visual serves), which the caller frees after the window.
unsigned long CreateFrameWindow(_XDisplay* x, unsigned long parent, int left, int top, long eventMask,
                                bool overrideRedirect, unsigned long& colormap);

// Names a top-level window as window managers and other processes look it
// up: its title (WM_NAME and UTF-8 _NET_WM_NAME) and this process's id.
void NameTopLevelWindow(_XDisplay* x, unsigned long window, std::string_view title);

} // namespace nimbolo

// The pointer over the full-screen show window: an empty cursor while the
// pointer's display count hides it, else the cursor theme's arrow or
// hourglass. The themed ones are files to read and decode, so each is made
// the first time it would show: a show that hides the pointer before its
// window comes up needs neither.
#pragma once

#include "platform/SystemServices.h"

struct _XDisplay;

namespace nimbolo {

class X11ShowCursor {
public:
    // Makes the empty cursor for `window`; the connection must outlive this.
    X11ShowCursor(_XDisplay* display, unsigned long window);
    ~X11ShowCursor();
    X11ShowCursor(const X11ShowCursor&) = delete;
    X11ShowCursor& operator=(const X11ShowCursor&) = delete;

    // Sets the window's cursor: empty unless `visible`, else `shape`.
    void Define(bool visible, MousePointer shape);

private:
    _XDisplay* display_;
    unsigned long window_;
    unsigned long blank_ = 0;
    // Made when first shown (0 until then).
    unsigned long arrow_ = 0;
    unsigned long watch_ = 0;
};

} // namespace nimbolo

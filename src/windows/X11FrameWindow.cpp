// Frame windows in a 24-bit TrueColor visual.
#include "windows/X11FrameWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <string>

namespace nimbolo {

// Starts from the screen's default visual and depth; a 24-bit TrueColor match replaces both and
// brings its own colormap, so `colormap` is nonzero only in that case.
unsigned long CreateFrameWindow(Display* x, unsigned long parent, int left, int top, long eventMask,
                                bool overrideRedirect, unsigned long& colormap) {
    const int screen = DefaultScreen(x);
    XVisualInfo visual{};
    Visual* chosen = DefaultVisual(x, screen);
    int depth = DefaultDepth(x, screen);
    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask;
    // Reset first, so a caller on the default-visual path gets 0 and has nothing to free.
    colormap = 0;
    if (XMatchVisualInfo(x, screen, 24, TrueColor, &visual) != 0) {
        chosen = visual.visual;
        depth = visual.depth;
        // A window whose visual differs from its parent's needs a colormap of that visual, or
        // XCreateWindow fails with BadMatch; AllocNone suffices because TrueColor colours are
        // fixed.
        colormap = XCreateColormap(x, RootWindow(x, screen), chosen, AllocNone);
        attributes.colormap = colormap;
        mask |= CWColormap;
    }
    if (overrideRedirect) {
        attributes.override_redirect = True;
        mask |= CWOverrideRedirect;
    }
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.event_mask = eventMask;
    // Always 1 x 1 with no border; callers size it afterwards.
    return XCreateWindow(x, parent, left, top, 1, 1, 0, depth, InputOutput, chosen, mask, &attributes);
}

void NameTopLevelWindow(Display* x, unsigned long window, std::string_view title) {
    const std::string name(title);
    XStoreName(x, window, name.c_str());
    XChangeProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), XInternAtom(x, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name.data()),
                    static_cast<int>(name.size()));
    // Format-32 property data is read by Xlib as an array of long, hence long rather than pid_t.
    const long pid = static_cast<long>(getpid());
    XChangeProperty(x, window, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
}

} // namespace nimbolo

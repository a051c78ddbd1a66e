// Cross-process window search and activation over Xlib.
#include "platform/x11/X11WindowSystem.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <deque>
#include <utility>

namespace nimbolo {
namespace {

// Top-level client windows sit right under the root without a window manager
// and one or two levels below it inside a reparenting manager's frames.
constexpr int SearchDepth = 3;

// Reads at most 4096 32-bit units of the property and accepts only 8-bit data, so a property of
// another format gives empty text; the buffer is freed whether or not it was accepted.
std::string TextProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType,
                                          &actualFormat, &count, &remaining, &data);
    std::string text;
    if (status == Success && data != nullptr && actualFormat == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

} // namespace

std::string X11WindowSystem::WindowTitle(WindowId window) {
    Display* display = display_.Handle();
    std::string title;
    display_.Trapped([&] {
        const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        title = TextProperty(display, window, netName, utf8);
        // An empty _NET_WM_NAME, whether unset or not 8-bit, falls back to WM_NAME read with any
        // type.
        if (title.empty()) {
            title = TextProperty(display, window, XA_WM_NAME, AnyPropertyType);
        }
    });
    return title;
}

std::vector<WindowId> X11WindowSystem::Children(WindowId window) {
    std::vector<WindowId> result;
    Display* display = display_.Handle();
    display_.Trapped([&] {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // XQueryTree returns nonzero on success; the child list is freed even when the call fails
        // but still handed one back.
        if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
            result.assign(children, children + count);
        }
        if (children != nullptr) {
            XFree(children);
        }
    });
    return result;
}

// Breadth-first search from the root's children, which get depth 1; only windows below SearchDepth
// are expanded. For example, root, then a frame at depth 1, an inner frame at 2 and a client at 3:
// the client is tested but not expanded. The shallowest match is returned first.
std::optional<WindowId> X11WindowSystem::FindWindowByTitle(std::string_view title) {
    std::deque<std::pair<WindowId, int>> pending;
    const auto root = static_cast<WindowId>(DefaultRootWindow(display_.Handle()));
    for (WindowId child : Children(root)) {
        pending.emplace_back(child, 1);
    }
    while (!pending.empty()) {
        const auto [window, depth] = pending.front();
        pending.pop_front();
        if (WindowTitle(window) == title) {
            return window;
        }
        if (depth < SearchDepth) {
            for (WindowId child : Children(window)) {
                pending.emplace_back(child, depth + 1);
            }
        }
    }
    return std::nullopt;
}

bool X11WindowSystem::IsWindow(WindowId window) {
    // Zero is refused without a round trip to the server.
    if (window == 0) {
        return false;
    }
    XWindowAttributes attributes{};
    Status status = 0;
    const bool clean = display_.Trapped(
        [&] { status = XGetWindowAttributes(display_.Handle(), static_cast<Window>(window), &attributes); });
    // Both must hold: the trapped call reported no problem and XGetWindowAttributes returned
    // nonzero.
    return clean && status != 0;
}

bool X11WindowSystem::WindowManagerRuns() {
    Display* display = display_.Handle();
    // A running manager stores the id of one of its windows on the root under this property; the
    // manager counts as running only when exactly one id is there and that window exists.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    bool runs = false;
    display_.Trapped([&] {
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &actualType,
                               &actualFormat, &count, &remaining, &data) == Success &&
            data != nullptr && count == 1) {
            runs = IsWindow(static_cast<WindowId>(*reinterpret_cast<Window*>(data)));
        }
    });
    // Freed after Trapped returns, so the buffer is released whatever happened inside it.
    if (data != nullptr) {
        XFree(data);
    }
    return runs;
}

bool X11WindowSystem::ActivateWindow(WindowId window) {
    if (!IsWindow(window)) {
        return false;
    }
    Display* display = display_.Handle();
    const auto target = static_cast<Window>(window);
    // With a manager, the request is sent to the root with the redirect masks so that the manager
    // handles it. The result only reports how the send went, not whether the window was activated.
    if (WindowManagerRuns()) {
        // Ask the manager, as a pager would (source indication 2), so that
        // focus-stealing prevention lets the request through.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        return display_.Trapped([&] {
            XSendEvent(display, DefaultRootWindow(display), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &event);
        });
    }
    return display_.Trapped([&] {
        XMapRaised(display, target);
        XWindowAttributes attributes{};
        // Flushes the map request and waits for it, so that the map_state read next reflects it.
        XSync(display, False);
        // Focus is set only on a viewable window, since X refuses input focus for an unviewable
        // one.
        if (XGetWindowAttributes(display, target, &attributes) != 0 && attributes.map_state == IsViewable) {
            XSetInputFocus(display, target, RevertToParent, CurrentTime);
        }
    });
}

} // namespace nimbolo

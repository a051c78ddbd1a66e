// Reads the RESOURCE_MANAGER property and the desktop's resolution from it.
#include "platform/x11/X11Resources.h"

#include "platform/DesktopResolution.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace nimbolo {
namespace {

// A resource database beyond this is not a desktop's: the rest is ignored.
constexpr long MaxResourceLongs = 4L * 1024 * 1024;

} // namespace

std::string ReadResourceManager(_XDisplay* display) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, RootWindow(display, 0), XA_RESOURCE_MANAGER, 0, MaxResourceLongs, False,
                           XA_STRING, &type, &format, &items, &after, &data);
    std::string text;
    if (status == Success && data != nullptr && type == XA_STRING && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), items);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

int DesktopDpi(_XDisplay* display) {
    return DpiFromResources(ReadResourceManager(display));
}

} // namespace nimbolo

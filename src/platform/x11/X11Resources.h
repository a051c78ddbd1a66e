// The desktop's X resources as the RESOURCE_MANAGER property of the first
// screen's root window holds them (where xrdb and the desktops put them, and
// where Qt reads them), read fresh from the server on each call.
#pragma once

#include <string>

struct _XDisplay;

namespace nimbolo {

// The resource database's text; empty when the property is not set.
std::string ReadResourceManager(_XDisplay* display);

// The desktop's text resolution (`Xft.dpi`), DefaultDpi when unset.
int DesktopDpi(_XDisplay* display);

} // namespace nimbolo

// The refresh rate of the monitor a window is on, as RandR's mode says.
#pragma once

struct _XDisplay;

namespace nimbolo {

// Refreshes a second of the CRTC that shows the centre of `window`; 0 when
// that is unknown (no RandR, the window on no CRTC, a mode without timings).
// Asks the server: call it when the window has its place.
double RefreshRateOf(_XDisplay* display, unsigned long window);

} // namespace nimbolo

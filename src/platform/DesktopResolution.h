// The desktop's resolution for text: the dots per inch the desktop sets in
// its X resources (`Xft.dpi`, read as Qt reads it) and the conversion from a
// font's points to whole pixels at that resolution. No Qt, no X11.
#pragma once

#include <string_view>

namespace nimbolo {

// The resolution when the desktop sets none: 15 twips make one pixel.
inline constexpr int DefaultDpi = 96;
inline constexpr double TwipsPerInch = 1440.0;
inline constexpr double TwipsPerPoint = 20.0;

// The `Xft.dpi` value of a resource database in the text form the
// RESOURCE_MANAGER property holds ("name:\tvalue" lines). The last line for
// it counts; DefaultDpi when there is none or its value is not a positive
// whole number.
int DpiFromResources(std::string_view resources);

// The display's twips per pixel at `dpi` (15 at 96 dpi, 7.5 at 192);
// a resolution that is not positive counts as DefaultDpi.
double TwipsPerPixel(int dpi);

// A font size in points as the whole number of pixels glyphs are drawn at,
// the nearest one and at least 1; sizes beyond any int end at INT_MAX. Not
// a number counts as 1 pixel.
int FontPixels(double points, double twipsPerPixel);

} // namespace nimbolo

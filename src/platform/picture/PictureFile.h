// Picture files as the picture box reads them: the formats Qt's image readers
// (with the installed image plugins) decode, chosen by the file's content,
// never by its name.
#pragma once

#include <QByteArray>
#include <QImage>

#include <string_view>

namespace nimbolo {

// Pictures larger than this on a side, or in all, are refused before decoding.
inline constexpr int MaxPictureSide = 32767;
inline constexpr qint64 MaxPicturePixels = qint64{1} << 26;

// Whether a format, as Qt's readers name it, is one the box loads: PNG, JPEG,
// GIF, WebP, TIFF, SVG, XPM, PBM/PGM/PPM, BMP/DIB, ICO and CUR.
bool AcceptedPictureFormat(const QByteArray& format);

// The picture a file holds, upright (an EXIF orientation is applied first):
// the first frame of an animation, the largest entry of an icon or cursor
// file, an SVG drawing at its own size. Run-time errors: 53 no such file, 321
// not a picture of those kinds (or damaged, or cut short), 7 too large to
// hold. Sizes are checked before any pixels are decoded.
QImage ReadPictureFile(std::string_view path);

} // namespace nimbolo

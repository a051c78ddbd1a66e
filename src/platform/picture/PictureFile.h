// Picture files as the picture box reads them: the formats Qt's image readers
// (with the installed image plugins) decode, chosen by the file's content,
// never by its name, decoded in the decoder process (PictureDecoder.h).
#pragma once

#include "platform/picture/PictureSize.h"

#include <QImage>

#include <optional>
#include <string>
#include <string_view>

namespace nimbolo {

// The picture a file holds, upright (an EXIF orientation is applied first):
// the first frame of an animation, the largest entry of an icon or cursor
// file, an SVG drawing at its own size; Format_RGB32 when opaque, else
// Format_ARGB32_Premultiplied. With `need`, a JPEG may come at 1/2, 1/4 or
// 1/8 of its size (PictureDecoding.h). Run-time errors: 53 no such file, 321
// not a picture of those kinds (or damaged, or cut short, or the decoder
// failed on it), 7 too large to hold; sizes are checked before any pixels are
// decoded. A failure, or a warning of the decoder, is one line on standard
// error naming the file.
QImage ReadPictureFile(std::string_view path, const PictureSizeNeed& need = {});

// Whether the file holds a picture the shows can load: its kind and size
// read (in the decoder process), not its pixels. Nothing when it does,
// otherwise why not, in a few words. Writes nothing.
std::optional<std::string> ProbePictureFile(std::string_view path);

} // namespace nimbolo

// Decoding a picture file: the format from the content, the sizes checked
// before any pixels are decoded, files Qt's readers would fill out when cut
// short refused. This is the code the decoder process runs on the file it is
// handed (PictureDecoder.h); nothing else calls it but the fuzz target.
#pragma once

#include "platform/picture/PictureSize.h"

#include <QByteArray>
#include <QImage>

#include <functional>
#include <string>

namespace nimbolo {

// How far a decoding goes: the kind and size only, or the pixels too.
enum class DecodeDepth { Header, Pixels };

// What a decoding gives. On success `image` holds the picture upright (an
// EXIF orientation applied), Format_RGB32 when it is opaque, else
// Format_ARGB32_Premultiplied; `fullSize` is its upright size before any
// reduced decoding (after a Header decoding, the only result). On failure
// `error` is the run-time error number (53 no such file, 321 not a picture of
// those kinds, damaged or cut short, 7 too large) and `reason` says why in a
// few words.
struct DecodedPicture {
    QImage image;
    PictureSize fullSize;
    int error = 0;
    std::string reason;
    // Decoded in the decoder process: the first line it wrote on standard
    // error meanwhile (a decoder's warning), with how many more there were.
    std::string warning;
};

// Qt's readers as the decoding needs them: every image plugin loaded (none
// can be loaded once files are out of reach) and the allocation limit raised
// to what the pixel limit allows.
void PrepareDecoders();

// Memory for the decoded picture: rows of width * 4 bytes for a picture of
// the given size, or null when there is none.
using PixelMemory = std::function<uchar*(const QSize&)>;

// Decodes the picture the open, seekable file `fd` holds (from its start;
// the descriptor stays open): the first frame of an animation, the largest
// entry of an icon or cursor file, an SVG drawing at its own size. With
// `need`, a JPEG is decoded at the smallest of 1/8, 1/4 and 1/2 of its size
// that still covers what `need` asks for (it is asked only then). With
// `memory`, the picture ends there (decoded straight into it where the
// format allows), and `image` is a view of it.
DecodedPicture DecodePicture(int fd, DecodeDepth depth, const PictureSizeNeed& need = {},
                             const PixelMemory& memory = {});

} // namespace nimbolo

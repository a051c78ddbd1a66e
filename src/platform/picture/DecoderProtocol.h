// What the program and its picture decoder process say to each other. The
// decoder is started with one end of a sequenced-packet socket as descriptor
// 3 and a pipe as its standard error. The program sends one request with two
// descriptors (the picture file, read-only, and the result's shared memory);
// for a JPEG that may be decoded smaller the decoder reports the picture's
// size and waits for the size needed; it writes the result into the shared
// memory, says it is done and exits 0. Everything the decoder writes is outside input to the
// program: sizes are checked against the memory's size and the pixel limits
// before anything is read.
#pragma once

#include "platform/picture/PictureSize.h"

#include <cstddef>
#include <cstdint>

namespace nimbolo::decoder {

inline constexpr int SocketFd = 3;
inline constexpr std::uint32_t Magic = 0x4E504443;

enum class MessageKind : std::uint32_t { Request = 1, PictureSize = 2, SizeNeeded = 3, Done = 4 };

struct Request {
    std::uint32_t magic = Magic;
    MessageKind kind = MessageKind::Request;
    // DecodeDepth::Header (0) or DecodeDepth::Pixels (1).
    std::uint32_t pixels = 1;
    // Whether the program answers a picture-size message with the size needed.
    std::uint32_t asksSize = 0;
};

// What is said after the request: the picture's upright size (decoder to
// program), the size needed of it (program to decoder), or that the result
// is written and the decoder lets go of the shared memory (decoder to
// program; no size).
struct Message {
    std::uint32_t magic = Magic;
    MessageKind kind = MessageKind::PictureSize;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

enum class ResultFormat : std::uint32_t { Opaque = 1, Premultiplied = 2 };

// At the start of the shared memory; the pixels follow at ResultHeaderBytes,
// rows of width * 4 bytes without gaps.
struct ResultHeader {
    std::uint32_t magic = Magic;
    std::int32_t error = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    ResultFormat format = ResultFormat::Opaque;
    std::int32_t fullWidth = 0;
    std::int32_t fullHeight = 0;
    char reason[256] = {};
};

// Sends the request with the picture and the shared memory; false when the
// other end is gone.
bool SendRequest(int socket, const Request& request, int picture, int memory);
// Receives a request with its two descriptors (closed on exec) into
// `picture` and `memory`; false when the other end is gone or sent something
// else.
bool ReceiveRequest(int socket, Request& request, int& picture, int& memory);

inline constexpr std::size_t ResultHeaderBytes = 4096;
static_assert(sizeof(ResultHeader) <= ResultHeaderBytes);
// The shared memory's fixed size: the header and the largest picture.
inline constexpr std::size_t ResultBytes = ResultHeaderBytes + static_cast<std::size_t>(MaxPicturePixels) * 4;

} // namespace nimbolo::decoder

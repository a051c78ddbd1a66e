// The length check of a bitmap file's header: whether the file is long enough
// for the pixels its header describes. Qt's bitmap reader fills the rows
// missing from a cut-off file with black and reports success, so a cut-off
// file is refused before decoding. The header is outside input: every value
// it holds, however absurd, gives an answer and never overflows.
#pragma once

#include <cstdint>
#include <span>

namespace nimbolo {

// The first bytes of a .bmp or .dib file (up to 54 are read) and the file's
// length. True when the bytes are not a bitmap header at all (another reader
// decides about them) or when the file holds every byte the header asks for;
// false for a bitmap header that is cut short, that the check cannot read, or
// that asks for more bytes than the file has.
bool BitmapFileComplete(std::span<const std::uint8_t> header, std::uint64_t fileSize);

// How many bytes of the file the check reads.
inline constexpr std::size_t BitmapHeaderBytes = 54;

} // namespace nimbolo

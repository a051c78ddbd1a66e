// The bitmap header's length check against crafted headers: every field at its
// extremes gives an answer (and, under UBSan, no overflow), and the answer is
// whether the file holds the pixels the header asks for.
#include "platform/picture/BitmapHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nimbolo {
namespace {

// One crafted header, the file length BitmapFileComplete is told about, and whether that file
// should count as holding every pixel the header asks for.
struct HeaderCase {
    const char* name;
    std::vector<std::uint8_t> header;
    std::uint64_t fileSize;
    bool complete;
};

// Writes the low size bytes of value little-endian, low byte first: Put(bytes, 10, 54, 4) stores
// 54, 0, 0, 0 at offsets 10 to 13; offset plus size must lie within bytes, since nothing here
// checks it.
void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A 54-byte header with a 40-byte information block.
std::vector<std::uint8_t> Info(std::int32_t width, std::int32_t height, std::uint16_t bits,
                               std::uint32_t compression = 0, std::uint32_t imageSize = 0,
                               std::uint32_t pixelsAt = 54) {
    // The file header fills bytes 0 to 13 and the 40-byte information block fills bytes 14 to 53;
    // any field not written below stays zero.
    std::vector<std::uint8_t> bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put(bytes, 10, pixelsAt, 4);
    Put(bytes, 14, 40, 4);
    // A negative width or height keeps its two's-complement bits through the cast, so INT32_MIN is
    // stored as the bytes 0, 0, 0, 0x80.
    Put(bytes, 18, static_cast<std::uint32_t>(width), 4);
    Put(bytes, 22, static_cast<std::uint32_t>(height), 4);
    Put(bytes, 26, 1, 2);
    Put(bytes, 28, bits, 2);
    Put(bytes, 30, compression, 4);
    Put(bytes, 34, imageSize, 4);
    return bytes;
}

// A 26-byte header with the old 12-byte information block (16-bit sizes).
std::vector<std::uint8_t> Core(std::int16_t width, std::int16_t height, std::uint16_t bits) {
    std::vector<std::uint8_t> bytes(26, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Pixels start right after the 26 header bytes; 5 x 3 at 24 bits needs rows of 15 bytes padded
    // to 16, hence 26 + 48 in the complete row.
    Put(bytes, 10, 26, 4);
    Put(bytes, 14, 12, 4);
    // Sizes here take two bytes; INT16_MIN gives a row of 32768 pixels of 3 bytes, 98304 bytes and
    // already a multiple of four, which the CoreHeaderSmallestWidth rows probe one byte either
    // side of.
    Put(bytes, 18, static_cast<std::uint16_t>(width), 2);
    Put(bytes, 20, static_cast<std::uint16_t>(height), 2);
    Put(bytes, 22, 1, 2);
    Put(bytes, 24, bits, 2);
    return bytes;
}

// Takes the header by value, so the caller's vector is left alone; 25 bytes cut through the height
// field at offsets 22 to 25, and 37 bytes cut through the image-size field at offsets 34 to 37.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The smallest width has magnitude 2^31, beyond int32, so one row of it at 32 bits is 2^31 x 4 =
// 2^33 bytes, the Eight below.
constexpr std::int32_t Min32 = INT32_MIN;
// At 1 bit the largest width needs 2^31 - 1 bits per row, padded to 2^31 bits, which is 268435456
// bytes, as the LargestWidthOneRowFits row expects.
constexpr std::int32_t Max32 = INT32_MAX;
// A 2^40-byte file, far larger than the small cases need, so only a header asking for still more
// is short.
constexpr std::uint64_t Huge = std::uint64_t{1} << 40;
constexpr std::uint64_t Eight = std::uint64_t{1} << 33;

// 5 x 3 at 24 bits: rows of 16 bytes, 48 bytes of pixels after 54 of header.
const HeaderCase HeaderCases[] = {
    {"Complete", Info(5, 3, 24), 102, true},
    {"OneByteShort", Info(5, 3, 24), 101, false},
    {"TopDownRowsCountAsRows", Info(5, -3, 24), 102, true},
    {"TopDownOneByteShort", Info(5, -3, 24), 101, false},
    // 2^31 pixels of 4 bytes: 2^33 bytes of pixels.
    {"SmallestWidthOneByteShort", Info(Min32, 1, 32), 54 + Eight - 1, false},
    {"SmallestWidthFits", Info(Min32, 1, 32), 54 + Eight, true},
    {"SmallestHeightOneByteShort", Info(1, Min32, 32), 54 + Eight - 1, false},
    {"SmallestWidthAndHeight", Info(Min32, Min32, 0xFFFF), Huge, false},
    {"LargestWidthAndHeightWidestPixels", Info(Max32, Max32, 0xFFFF), UINT64_MAX, false},
    {"LargestWidthOneRowFits", Info(Max32, 1, 1), 54 + 268435456, true},
    {"PixelsBeyondTheFile", Info(5, 3, 24, 0, 0, 0xFFFFFFFFu), 102, false},
    {"NoPixelBits", Info(5, 3, 0), 54, true},
    {"NoPixelBitsPixelsBeyondTheFile", Info(5, 3, 0, 0, 0, 60), 54, false},
    {"CompressedSizeFits", Info(5, 3, 8, 1, 20), 74, true},
    {"CompressedSizeBeyondTheFile", Info(5, 3, 8, 1, 0xFFFFFFFFu), 74, false},
    {"CompressedOffsetAndSizeAtTheirLargest", Info(5, 3, 8, 2, 0xFFFFFFFFu, 0xFFFFFFFFu), Huge, true},
    {"BitFieldsCountRows", Info(5, 3, 32, 3), 54 + 59, false},
    {"CoreHeaderComplete", Core(5, 3, 24), 26 + 48, true},
    {"CoreHeaderSmallestWidth", Core(INT16_MIN, 1, 24), 26 + 98303, false},
    {"CoreHeaderSmallestWidthFits", Core(INT16_MIN, 1, 24), 26 + 98304, true},
    {"CoreHeaderSmallestHeight", Core(1, INT16_MIN, 0xFFFF), Huge, true},
    {"BitmapCutBeforeTheSizes", Cut(Info(5, 3, 24), 25), 102, false},
    {"InfoHeaderCutShort", Cut(Info(5, 3, 24), 37), 102, false},
    {"NotABitmap", {'G', 'I', 'F', '8'}, 4, true},
    {"OneByte", {'B'}, 1, false},
    {"Empty", {}, 0, false},
};

class BitmapHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(BitmapHeader, FileLengthAgainstWhatTheHeaderAsksFor) {
    const HeaderCase& c = GetParam();
    EXPECT_EQ(BitmapFileComplete(c.header, c.fileSize), c.complete);
}

INSTANTIATE_TEST_SUITE_P(Crafted, BitmapHeader, testing::ValuesIn(HeaderCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace nimbolo

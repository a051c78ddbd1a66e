// The bitmap header's length check in unsigned 64-bit arithmetic: every field
// is read as what it is (16 or 32 bits, signed where the format says so),
// widened before any arithmetic, and products that could pass 64 bits are
// tested against the file's length first.
#include "platform/picture/BitmapHeader.h"

#include <cstddef>
#include <cstdint>

namespace nimbolo {
namespace {

std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | bytes[offset + i];
    }
    return value;
}

// |value| of a signed field of `bits` bits (16 or 32), without the overflow
// that negating the smallest value would be.
std::uint64_t Magnitude(std::uint32_t raw, int bits) {
    const std::uint64_t signBit = std::uint64_t{1} << (bits - 1);
    const std::uint64_t all = (std::uint64_t{1} << bits) - 1;
    const std::uint64_t value = raw & all;
    return (value & signBit) != 0 ? ((~value + 1) & all) : value;
}

} // namespace

bool BitmapFileComplete(std::span<const std::uint8_t> header, std::uint64_t fileSize) {
    const bool bitmap = header.size() >= 2 && header[0] == 'B' && header[1] == 'M';
    if (!bitmap) {
        // Not a bitmap header: nothing to check here. Fewer than two bytes
        // cannot be a picture of any kind.
        return header.size() >= 2;
    }
    if (header.size() < 26) {
        return false;
    }
    const std::uint64_t pixelsAt = LittleEndian(header, 10, 4);
    const std::uint32_t infoSize = LittleEndian(header, 14, 4);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint64_t imageSize = 0;
    if (infoSize == 12) {
        width = Magnitude(LittleEndian(header, 18, 2), 16);
        height = Magnitude(LittleEndian(header, 20, 2), 16);
        bitsPerPixel = LittleEndian(header, 24, 2);
    } else if (header.size() >= 38) {
        width = Magnitude(LittleEndian(header, 18, 4), 32);
        height = Magnitude(LittleEndian(header, 22, 4), 32);
        bitsPerPixel = LittleEndian(header, 28, 2);
        compression = LittleEndian(header, 30, 4);
        imageSize = LittleEndian(header, 34, 4);
    } else {
        return false;
    }
    constexpr std::uint32_t Uncompressed = 0;
    constexpr std::uint32_t BitFields = 3;
    constexpr std::uint32_t AlphaBitFields = 6;
    // Each term is below 2^33, so the sums below stay far from 2^64.
    if (pixelsAt > fileSize) {
        return false;
    }
    const std::uint64_t room = fileSize - pixelsAt;
    if (compression != Uncompressed && compression != BitFields && compression != AlphaBitFields) {
        return imageSize <= room;
    }
    // Rows are padded to whole 32-bit words. width < 2^32 and bitsPerPixel
    // < 2^16, so the product stays below 2^48.
    const std::uint64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
    if (stride == 0 || height == 0) {
        return true;
    }
    // stride * height <= room, asked without forming a product that may wrap.
    return height <= room / stride;
}

} // namespace nimbolo

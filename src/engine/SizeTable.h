// Where each pre-rendered size of the flying picture lies in the sprite
// strips: one rectangle per size level, levels 1 to 48.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <optional>

namespace nimbolo {

struct ShowContext;

// One pre-rendered size: its rectangle in every strip. Left is always 0.
struct SizeEntry {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    bool operator==(const SizeEntry&) const = default;
};

// Indexed by size level, 1 to 48. An entry that no preparation wrote keeps
// its earlier value (all zeros at first): an empty rectangle that draws
// nothing.
class SizeTable {
public:
    static constexpr int Levels = 48;

    static constexpr bool HasLevel(int level) { return level >= 1 && level <= Levels; }

    SizeEntry& Level(int level) {
        assert(HasLevel(level));
        return entries_[static_cast<std::size_t>(level - 1)];
    }
    const SizeEntry& Level(int level) const {
        assert(HasLevel(level));
        return entries_[static_cast<std::size_t>(level - 1)];
    }

    bool operator==(const SizeTable&) const = default;

private:
    std::array<SizeEntry, Levels> entries_{};
};

// The highest size level prepared for this show: 48 for an image, UserFntSz
// for the message, halved in preview mode, always within 1 to 48.
std::int16_t TopSizeLevel(const ShowContext& show);

// The size level of a picture at the given depth, before the clamp to the top
// level: round(depth * SizeLevels / 15); empty when it does not fit 16 bits.
std::optional<std::int16_t> SizeLevelForDepth(float depth, std::int16_t sizeLevels);

} // namespace nimbolo

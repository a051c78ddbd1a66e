// The depth order: a stable radix sort of the pictures' depths, run only
// when last frame's order no longer holds.
#include "engine/DepthOrder.h"

#include "engine/ShowState.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace nimbolo {
namespace {

// A picture number with its depth as an unsigned key in the same order (both
// zeros the same key, as they compare equal).
struct KeyedPicture {
    std::uint32_t key;
    std::int16_t index;
};

std::uint32_t DepthKey(float depth) {
    const auto bits = std::bit_cast<std::uint32_t>(depth == 0.0F ? 0.0F : depth);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// A stable sort by key, one byte a pass from the lowest; passes in which
// every key has the same byte are left out.
void RadixSort(std::vector<KeyedPicture>& entries, std::vector<KeyedPicture>& spare) {
    spare.resize(entries.size());
    for (int shift = 0; shift < 32; shift += 8) {
        std::array<std::size_t, 257> starts{};
        for (const KeyedPicture& entry : entries) {
            ++starts[((entry.key >> shift) & 0xFFu) + 1];
        }
        if (std::find(starts.begin(), starts.end(), entries.size()) != starts.end()) {
            continue;
        }
        for (std::size_t bucket = 1; bucket < starts.size(); ++bucket) {
            starts[bucket] += starts[bucket - 1];
        }
        for (const KeyedPicture& entry : entries) {
            spare[starts[(entry.key >> shift) & 0xFFu]++] = entry;
        }
        entries.swap(spare);
    }
}

} // namespace

void SortByDepth(std::vector<std::int16_t>& order, const std::vector<PicRecord>& pics) {
    const auto depth = [&](std::int16_t index) { return pics[static_cast<std::size_t>(index - 1)].Depth; };
    const auto nearer = [&](std::int16_t a, std::int16_t b) { return depth(a) < depth(b); };
    std::vector<KeyedPicture> keyed;
    std::vector<KeyedPicture> spare;
    // A NaN depth compares false both ways, so no picture passes it: the
    // stretches between NaNs sort on their own, as pairwise exchanges would.
    auto begin = order.begin();
    while (begin != order.end()) {
        const auto end =
            std::find_if(begin, order.end(), [&](std::int16_t index) { return std::isnan(depth(index)); });
        // Last frame's order is usually still right, or nearly.
        if (!std::is_sorted(begin, end, nearer)) {
            keyed.clear();
            for (auto at = begin; at != end; ++at) {
                keyed.push_back({DepthKey(depth(*at)), *at});
            }
            RadixSort(keyed, spare);
            std::transform(keyed.begin(), keyed.end(), begin,
                           [](const KeyedPicture& entry) { return entry.index; });
        }
        begin = end == order.end() ? end : end + 1;
    }
}

void SortDrawOrder(std::vector<std::int16_t>& order, const std::vector<PicRecord>& pics) {
    const auto valid = [&](std::int16_t index) {
        return index >= 1 && static_cast<std::size_t>(index) <= pics.size();
    };
    if (order.size() != pics.size() || !std::all_of(order.begin(), order.end(), valid)) {
        // Not a permutation of this scene's pictures: start again from 1 to n.
        order.resize(pics.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<std::int16_t>(i + 1);
        }
    }
    SortByDepth(order, pics);
}

} // namespace nimbolo

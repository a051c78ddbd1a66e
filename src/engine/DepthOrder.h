// The depth order of the flying pictures: far to near, stable among equal
// depths, kept from frame to frame.
#pragma once

#include <cstdint>
#include <vector>

namespace nimbolo {

struct PicRecord;

// Orders the picture numbers (1-based indexes into `pics`) by ascending Depth
// in n log n, keeping the given order among equal depths: the order pairwise
// exchanges of neighbours with the greater depth first would give.
void SortByDepth(std::vector<std::int16_t>& order, const std::vector<PicRecord>& pics);

// SortByDepth for the frame's draw order; an order that is not a permutation
// of 1 to the number of pictures starts again from 1 to n.
void SortDrawOrder(std::vector<std::int16_t>& order, const std::vector<PicRecord>& pics);

} // namespace nimbolo

// The placement rule behind SpawnPic and SpawnStar, with the random pick
// passed in: a new coordinate lands in the middle half of the scene, off the
// centre line, with a fallback to anything well inside the edges after three
// misses; then the speed factors follow from the distances to the centre.
#pragma once

#include "engine/CheckedMath.h"

#include <cmath>
#include <cstdint>

namespace nimbolo {

// Places one coordinate on an axis of the given size; `pick()` draws
// RandomPick(size, centre). The retry counter is shared by both axes: a
// coordinate accepted by the fallback leaves it above 3, so that the other
// axis may keep its old coordinate at once.
template <typename Pick>
void PlaceCoordinate(float& coordinate, std::int32_t size, std::int32_t centre, std::int16_t& retries,
                     Pick&& pick) {
    if (size < 2) {
        // No pick can be accepted on this axis (every pick is the centre and
        // the margins are empty): take the centre and stop picking.
        coordinate = static_cast<float>(centre);
        return;
    }
    const std::int32_t quarter = size / 4;
    for (;;) {
        SkipOnFailure([&] { retries = CheckedInteger<std::int16_t>(std::int32_t{retries} + 1); });
        if (retries > 3 && coordinate > 10.0F && static_cast<double>(coordinate) < size - 10.0) {
            return;
        }
        SkipOnFailure([&] { coordinate = static_cast<float>(pick()); });
        const double value = coordinate;
        if (value < quarter || value > size - quarter || value == centre) {
            continue;
        }
        retries = 0;
        return;
    }
}

// XStep = round(1 + dx / dy) and YStep = round(1 + dy / dx), dx and dy the
// distances of the entry from the centre: the axis farther from the centre
// gets the larger step. A zero divisor leaves that factor as it was.
template <typename Entry> void SetSpeedFactors(Entry& entry, std::int32_t centreX, std::int32_t centreY) {
    float dx = 0.0F;
    float dy = 0.0F;
    SkipOnFailure([&] { dx = CheckedSingle(std::fabs(centreX - static_cast<double>(entry.X))); });
    SkipOnFailure([&] { dy = CheckedSingle(std::fabs(centreY - static_cast<double>(entry.Y))); });
    SkipOnFailure([&] { entry.XStep = CheckedRound<std::int32_t>(1.0 + CheckedDivide(dx, dy)); });
    SkipOnFailure([&] { entry.YStep = CheckedRound<std::int32_t>(1.0 + CheckedDivide(dy, dx)); });
}

} // namespace nimbolo

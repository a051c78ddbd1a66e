// The program's pseudo-random generator: uniform numbers in [0, 1), reseeded
// from a clock reading. A value type, so that tests can run two side by side.
#pragma once

#include <array>
#include <cstdint>

namespace nimbolo {

class Random {
  public:
    // A generator whose sequence is fixed by the seed.
    explicit Random(std::uint64_t seed = 0x4E696D626F6C6FULL);

    // The next number, uniform in [0, 1), with 24 random bits.
    float Next();

    // Starts a new sequence from a clock reading mixed with the current state,
    // so that reseeding twice with the same reading never repeats a sequence.
    void Reseed(std::uint64_t clockReading);

  private:
    std::uint64_t NextBits();

    std::array<std::uint64_t, 4> state_{};
    std::uint64_t reseeds_ = 0;
};

// The one generator of this process.
Random& ProcessRandom();

} // namespace nimbolo

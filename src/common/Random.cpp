// xoshiro256** seeded through splitmix64; reseeding hashes the clock reading
// together with the whole current state and a reseed counter.
#include "common/Random.h"

namespace nimbolo {

namespace {

std::uint64_t RotateLeft(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// splitmix64: a bijective mixer, used to spread seed material over the state.
std::uint64_t SplitMix(std::uint64_t& x) {
    x += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

void Fill(std::array<std::uint64_t, 4>& state, std::uint64_t seed) {
    for (auto& word : state) {
        word = SplitMix(seed);
    }
    // xoshiro must never hold the all-zero state.
    if ((state[0] | state[1] | state[2] | state[3]) == 0) {
        state[0] = 1;
    }
}

} // namespace

Random::Random(std::uint64_t seed) {
    Fill(state_, seed);
}

std::uint64_t Random::NextBits() {
    const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = RotateLeft(state_[3], 45);
    return result;
}

float Random::Next() {
    // The top 24 bits fill a float's mantissa exactly, so the result is < 1.
    return static_cast<float>(NextBits() >> 40) * 0x1.0p-24f;
}

void Random::Reseed(std::uint64_t clockReading) {
    ++reseeds_;
    std::uint64_t material = clockReading;
    std::uint64_t mixed = SplitMix(material);
    for (const std::uint64_t word : state_) {
        material = mixed ^ word;
        mixed = SplitMix(material);
    }
    material = mixed ^ reseeds_;
    Fill(state_, SplitMix(material));
}

Random& ProcessRandom() {
    static Random generator;
    return generator;
}

} // namespace nimbolo

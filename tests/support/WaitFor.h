// Polling for a condition that another process brings about, with a bound
// that only guards against a hang.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace nimbolo::test {

// The one bound for every wait on another process (a window appears or goes,
// a file changes, a program ends). It only detects a hang: a loaded machine
// may take seconds where a quiet one takes milliseconds, and no test judges
// how long something took.
inline constexpr std::chrono::seconds HangLimit{60};

// True as soon as `condition` holds; false once `timeout` has passed without.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = HangLimit) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace nimbolo::test

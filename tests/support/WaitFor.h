// Polling for a condition that another process brings about, with a bound
// that only guards against a hang.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace nimbolo::test {

// True as soon as `condition` holds; false once `timeout` has passed without.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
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

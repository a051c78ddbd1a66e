// The run-time error number a call fails with, for the picture box tests.
#pragma once

#include "common/RuntimeError.h"

#include <optional>

namespace nimbolo {

// The error number the call fails with, or nothing when it succeeds.
template <typename Call> std::optional<int> FailureOf(Call&& call) {
    try {
        call();
    } catch (const RuntimeError& failure) {
        return failure.Number();
    }
    return std::nullopt;
}

} // namespace nimbolo

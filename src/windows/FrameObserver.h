// A listener to the saver windows' frame copies, for measurements.
#pragma once

#include <functional>

namespace nimbolo {

enum class FrameCopy { Starting, Done };

using FrameObserver = std::function<void(FrameCopy)>;

} // namespace nimbolo

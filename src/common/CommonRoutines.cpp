// The shared routines of start-up: paths, file search, random picks, centring
// and the pacing calibration.
#include "common/CommonRoutines.h"

#include "common/Conversions.h"
#include "common/RuntimeError.h"

#include <glob.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

namespace nimbolo {

std::string JoinPath(std::string_view directory, std::string_view name) {
    std::string result(directory);
    if (result.empty() || result.back() != '/') {
        result += '/';
    }
    result += name;
    return result;
}

namespace {

// Only * and ? are wildcards in a file pattern; every other character glob(3)
// would read specially ([, ], \) is escaped so that it matches itself.
std::string GlobPattern(std::string_view path) {
    std::string pattern;
    pattern.reserve(path.size());
    for (const char c : path) {
        if (c == '[' || c == ']' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

bool IsHiddenName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return !name.empty() && name.front() == '.';
}

bool IsPlainFile(const char* path) {
    struct stat info {};
    return !IsHiddenName(path) && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

class GlobResult {
  public:
    GlobResult() = default;
    GlobResult(const GlobResult&) = delete;
    GlobResult& operator=(const GlobResult&) = delete;
    ~GlobResult() { ::globfree(&result_); }
    glob_t* get() { return &result_; }

  private:
    glob_t result_{};
};

} // namespace

std::int16_t FileExists(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return 0;
    }
    const std::string pattern = GlobPattern(path);
    GlobResult matches;
    if (::glob(pattern.c_str(), 0, nullptr, matches.get()) != 0) {
        return 0;
    }
    for (std::size_t i = 0; i < matches.get()->gl_pathc; ++i) {
        if (IsPlainFile(matches.get()->gl_pathv[i])) {
            return -1;
        }
    }
    return 0;
}

// What a caller gets, for n from 1 to 32767:
//   avoid in 1 to n - 1: one draw, never avoid; avoid - 1 comes twice as often
//     as each other value;
//   avoid = 0: draws repeat while they give 0, so the result is uniform over
//     1 to n - 1; after 100 draws of 0 it is 0 (always so for n = 1);
//   avoid outside 0 to n - 1: one draw, uniform over 0 to n - 1.
// For n = 0 the result is 0. A step whose result does not fit 16 bits (n above
// 32767) is skipped and x keeps its previous value.
std::int16_t RandomPick(Random& random, SystemServices& clock, std::int32_t n, std::int32_t avoid) {
    constexpr int kMaxDraws = 100;
    constexpr std::int32_t kLowest = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t kHighest = std::numeric_limits<std::int16_t>::max();
    random.Reseed(clock.ClockTicks());
    std::int32_t x = 0;
    int draws = 0;
    do {
        ++draws;
        const double drawn = std::floor(static_cast<double>(n) * static_cast<double>(random.Next()));
        if (drawn >= kLowest && drawn <= kHighest) {
            x = static_cast<std::int32_t>(drawn);
        }
        if (x == avoid && x - 1 >= kLowest) {
            x -= 1;
        }
        if (x < 0) {
            x += 1;
        }
    } while (x == avoid && draws < kMaxDraws);
    return static_cast<std::int16_t>(x);
}

namespace {

// (screen - form) to the nearest integer, halved toward zero, as a 16-bit value.
std::int32_t CentreOffset(double screen, double form) {
    const std::int32_t half = NearestInt32(screen - form) / 2;
    if (half < std::numeric_limits<std::int16_t>::min() || half > std::numeric_limits<std::int16_t>::max()) {
        Raise(ErrorNumber::Overflow);
    }
    return half;
}

} // namespace

void CentreForm(FormGeometry& form, double screenWidth, double screenHeight) {
    const std::int32_t top = CentreOffset(screenHeight, form.Height);
    const std::int32_t left = CentreOffset(screenWidth, form.Width);
    if (form.WindowState != FormWindowState::Normal) {
        return;
    }
    form.Top = top < 0 ? 0 : top;
    form.Left = left < 0 ? 0 : left;
}

namespace {

constexpr double kSecondsPerDay = 86400.0;

// A reading that cannot be a time of day (leap second allowed) ends the count
// at once: a clock that gives no number, or one beyond a day, might never pass
// the threshold.
bool IsTimeOfDay(float seconds) {
    return seconds >= 0.0f && seconds <= kSecondsPerDay + 1.0;
}

} // namespace

void CalibrateLoop(std::int32_t& LoopsPerTenth, SystemServices& services) {
    const float start = static_cast<float>(services.TimeOfDay());
    float threshold = static_cast<float>(static_cast<double>(start) + 0.1);
    float previous = start;
    std::int32_t passes = 0;
    if (!IsTimeOfDay(start)) {
        LoopsPerTenth = passes;
        return;
    }
    while (passes < std::numeric_limits<std::int32_t>::max()) {
        const float now = static_cast<float>(services.TimeOfDay());
        if (!IsTimeOfDay(now)) {
            break;
        }
        // Time running backwards is the wrap to 0 at midnight: the threshold
        // moves back by a day with it. A clock set back at any other hour
        // leaves the moved threshold below 0, so the count ends there too.
        if (now < previous) {
            threshold = static_cast<float>(static_cast<double>(threshold) - kSecondsPerDay);
        }
        previous = now;
        if (now > threshold) {
            break;
        }
        ++passes;
        // One pass costs what one idle round of the show costs.
        services.ProcessPendingEvents();
    }
    LoopsPerTenth = passes;
}

} // namespace nimbolo

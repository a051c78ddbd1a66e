// The shared routines of start-up: paths, file search, random picks and
// centring.
#include "common/CommonRoutines.h"

#include "common/Conversions.h"
#include "common/RuntimeError.h"

#include <dirent.h>
#include <fnmatch.h>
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

bool HasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

// Only * and ? are wildcards in a file name; every other character fnmatch(3)
// would read specially ([, ], \) is escaped so that it matches itself.
std::string NamePattern(std::string_view name) {
    std::string pattern;
    pattern.reserve(name.size());
    for (const char c : name) {
        if (c == '[' || c == ']' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

bool IsPlainFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

class DirectoryStream {
public:
    explicit DirectoryStream(const std::string& path) : stream_(::opendir(path.c_str())) {}
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() {
        if (stream_ != nullptr) {
            ::closedir(stream_);
        }
    }
    ::DIR* get() const { return stream_; }

private:
    ::DIR* stream_;
};

} // namespace

// The folder part is taken as it is written: a wildcard there matches
// nothing, so the test reads at most the one folder the name lies in and never
// searches a tree (ImagePath=/ with ImageName=*/*/*/* would otherwise walk the
// whole file system).
std::int16_t FileExists(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return 0;
    }
    const std::size_t slash = path.find_last_of('/');
    const std::string folder(slash == std::string_view::npos ? std::string_view(".")
                                                             : path.substr(0, slash + 1));
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.front() == '.' || HasWildcard(folder)) {
        return 0;
    }
    if (!HasWildcard(name)) {
        return IsPlainFile(std::string(path)) ? -1 : 0;
    }
    DirectoryStream entries(folder);
    if (entries.get() == nullptr) {
        return 0;
    }
    const std::string pattern = NamePattern(name);
    const std::string prefix = slash == std::string_view::npos ? std::string() : folder;
    while (const ::dirent* entry = ::readdir(entries.get())) {
        // Hidden names never match, wildcard or not.
        if (entry->d_name[0] != '.' && ::fnmatch(pattern.c_str(), entry->d_name, 0) == 0 &&
            IsPlainFile(prefix + entry->d_name)) {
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

} // namespace nimbolo

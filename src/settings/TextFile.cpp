// Whole-file reading and atomic replacement over POSIX calls, so that every
// failure comes with the system's own reason.
#include "settings/TextFile.h"

#include "common/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbolo {

namespace {

namespace fs = std::filesystem;

std::string SystemReason(int error) {
    return std::strerror(error);
}

// The process's file-creation mask, read without changing it (umask() would
// set it for a moment, which other threads could observe).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    return 022;
}

// The file that a write to path really replaces: the end of a chain of
// symbolic links, or path itself.
fs::path WriteTarget(const std::string& path) {
    std::error_code error;
    fs::path target = path;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
        fs::path next = fs::read_symlink(target, error);
        if (error) {
            break;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

FileReadResult ReadTextFile(const std::string& path) {
    FileReadResult result;
    // Non-blocking, so that a pipe in the file's place cannot stall the start.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            result.status = FileReadResult::Status::Missing;
        } else {
            result.status = FileReadResult::Status::Failed;
            result.error = SystemReason(errno);
        }
        return result;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.status = FileReadResult::Status::Failed;
        result.error = S_ISDIR(info.st_mode) ? SystemReason(EISDIR) : "Not a regular file";
        return result;
    }
    // Room for the whole file at once, so that a large one is not copied
    // again and again as it grows; a file that grows while it is read still
    // reads whole.
    result.text.reserve(static_cast<std::size_t>(info.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.status = FileReadResult::Status::Failed;
            result.error = SystemReason(errno);
            result.text.clear();
            return result;
        }
        result.text.append(buffer, static_cast<std::size_t>(count));
    }
    result.status = FileReadResult::Status::Read;
    return result;
}

namespace {

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr std::uint32_t NotACodePoint = 0xFFFFFFFF;

// The next code point of UTF-8 text, surrogates included (see DecodeText), or
// NotACodePoint for a byte that starts no valid sequence (which it skips).
std::uint32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        ++at;
        return NotACodePoint;
    }
    if (at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return NotACodePoint;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return NotACodePoint;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF) {
        ++at;
        return NotACodePoint;
    }
    at += static_cast<std::size_t>(length);
    return code;
}

bool IsSurrogate(std::uint32_t code) {
    return code >= 0xD800 && code < 0xE000;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // Runs of ASCII, the bulk of any settings file, are passed over a
        // byte at a time without decoding.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::uint32_t code = NextCodePoint(text, at);
        if (code == NotACodePoint || IsSurrogate(code)) {
            return false;
        }
    }
    return true;
}

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves undefined stand for the
// control characters of the same number. Every other byte is its own code point.
constexpr std::array<std::uint16_t, 32> Windows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string DecodeWindows1252(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(text, byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : byte);
    }
    return text;
}

// The text in Windows-1252, or nothing when a character lies outside it.
std::optional<std::string> EncodeWindows1252(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::uint32_t code = NextCodePoint(text, at);
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes += static_cast<char>(code);
            continue;
        }
        const auto* found = std::find(Windows1252High.begin(), Windows1252High.end(), code);
        if (found == Windows1252High.end()) {
            return std::nullopt;
        }
        bytes += static_cast<char>(0x80 + (found - Windows1252High.begin()));
    }
    return bytes;
}

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

} // namespace

DecodedText DecodeText(std::string bytes) {
    DecodedText decoded;
    const auto starts = [&](unsigned char a, unsigned char b) {
        return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == a &&
               static_cast<unsigned char>(bytes[1]) == b;
    };
    if (starts(0xFF, 0xFE)) {
        decoded.encoding = TextEncoding::Utf16LittleEndian;
    } else if (starts(0xFE, 0xFF)) {
        decoded.encoding = TextEncoding::Utf16BigEndian;
    } else if (std::string_view(bytes).substr(0, Utf8Mark.size()) == Utf8Mark || IsValidUtf8(bytes)) {
        decoded.text = std::move(bytes);
        return decoded;
    } else {
        decoded.encoding = TextEncoding::Windows1252;
        decoded.text = DecodeWindows1252(bytes);
        return decoded;
    }
    const bool little = decoded.encoding == TextEncoding::Utf16LittleEndian;
    const std::size_t end = bytes.size() - (bytes.size() % 2);
    const auto unitAt = [&](std::size_t i) -> std::uint32_t {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return little ? (first | (second << 8)) : ((first << 8) | second);
    };
    decoded.text.reserve(end);
    for (std::size_t i = 2; i < end; i += 2) {
        std::uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 2 < end) {
            const std::uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(decoded.text, unit);
    }
    decoded.oddByte = bytes.substr(end);
    return decoded;
}

std::string EncodeText(TextEncoding encoding, std::string_view text, std::string_view oddByte) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return std::string(text) + std::string(oddByte);
    case TextEncoding::Windows1252:
        if (auto bytes = EncodeWindows1252(text)) {
            return std::move(*bytes) + std::string(oddByte);
        }
        return std::string(Utf8Mark) + std::string(text) + std::string(oddByte);
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian:
        break;
    }
    const bool little = encoding == TextEncoding::Utf16LittleEndian;
    std::string bytes;
    bytes.reserve(2 + text.size() * 2 + oddByte.size());
    const auto put = [&](std::uint32_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    };
    put(0xFEFF);
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = NextCodePoint(text, at);
        if (code == NotACodePoint) {
            code = 0xFFFD;
        }
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    bytes += oddByte;
    return bytes;
}

std::string ReplaceFileAtomically(const std::string& path, std::string_view text) {
    const fs::path target = WriteTarget(path);
    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }

    // Renaming over a read-only file would succeed wherever the folder is
    // writable; the file's own permission says it is not to be changed. No
    // write permission bit at all counts too, as the superuser may write
    // anything.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISREG(existing.st_mode) &&
        ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        return "The file is read-only.";
    }

    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return "The folder " + folder.string() + " could not be created: " + error.message() + ".";
    }

    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0) {
        return "No new file could be created in the folder " + folder.string() + ": " + SystemReason(errno) +
               ".";
    }

    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());

    std::string failure;
    if (::fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), text) || ::fsync(fd.Get()) != 0) {
        failure = "Writing the new file failed: " + SystemReason(errno) + ".";
    } else if (fd.Close() != 0) {
        failure = "Writing the new file failed: " + SystemReason(errno) + ".";
    } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
        failure = "The new file could not replace the old one: " + SystemReason(errno) + ".";
    }
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        return failure;
    }

    // The rename itself reaches the disk once the folder is flushed; the new
    // file is in place already, so a failure here is not worth reporting.
    FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.Get() >= 0) {
        ::fsync(folderFd.Get());
    }
    return {};
}

} // namespace nimbolo

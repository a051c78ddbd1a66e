// Whole-file reading and atomic replacement over POSIX calls, so that every
// failure comes with the system's own reason.
#include "settings/TextFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Closes a descriptor on every path out of a scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    // Closes now, reporting the result: a deferred write error can show here.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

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

// The next code point of UTF-8 text (surrogates included, see DecodeText);
// a byte that starts no valid sequence counts as U+FFFD.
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
        return 0xFFFD;
    }
    if (at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF) {
        ++at;
        return 0xFFFD;
    }
    at += static_cast<std::size_t>(length);
    return code;
}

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
    } else {
        decoded.text = std::move(bytes);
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
    if (encoding == TextEncoding::EightBit) {
        return std::string(text) + std::string(oddByte);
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
        const std::uint32_t code = NextCodePoint(text, at);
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

    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());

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

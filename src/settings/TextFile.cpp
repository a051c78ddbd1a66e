// Whole-file reading and atomic replacement over POSIX calls, so that every
// failure comes with the system's own reason.
#include "settings/TextFile.h"

#include <cerrno>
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

// The program's side of the decoder process: starting it without a shell and
// with only the descriptors it needs, the one conversation, the wall-time
// limit, and a result read as outside input.
#include "platform/picture/PictureDecoder.h"

#include "common/FileDescriptor.h"
#include "common/RuntimeError.h"
#include "platform/linux/ProgramLocation.h"
#include "platform/picture/DecoderProtocol.h"
#include "platform/picture/DecoderStart.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef NIMBOLO_INSTALLED_DECODER_FOLDER
#define NIMBOLO_INSTALLED_DECODER_FOLDER "../libexec/nimbolo"
#endif

namespace nimbolo {

namespace {

constexpr const char* DecoderName = "nimbolo-picture-decoder";
// What is kept of the decoder's standard error: its first lines.
constexpr std::size_t KeptErrorBytes = 4096;
// The longest reason or warning passed on.
constexpr std::size_t MaxTextLength = 200;
// However busy the machine, a decoder gets no more than this many times its
// time limit of wall time.
constexpr int BusyMachineFactor = 10;

using Clock = std::chrono::steady_clock;

// Text from the decoder, fit for one line on a terminal: printable ASCII
// only, no longer than MaxTextLength.
std::string Printable(std::string_view text) {
    std::string line;
    for (const char c : text.substr(0, MaxTextLength)) {
        line += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return line;
}

// A descriptor moved above the ones the decoder gets (0 to 3), so that
// placing it there is always a copy.
FileDescriptor Raised(int fd) {
    FileDescriptor raised(fcntl(fd, F_DUPFD_CLOEXEC, 10));
    close(fd);
    return raised;
}

DecodedPicture Failed(int error, std::string reason) {
    DecodedPicture failed;
    failed.error = error;
    failed.reason = std::move(reason);
    return failed;
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

// The picture file, opened for reading. A FIFO or a device is refused before
// it could block.
FileDescriptor OpenPicture(std::string_view path, std::string& problem) {
    const std::string name(path);
    FileDescriptor file(name.empty() ? -1 : open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat status {};
    if (!file.IsOpen()) {
        problem = name.empty() || errno == ENOENT || errno == ENOTDIR ? "no such file" : SystemReason(errno);
    } else if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = "not a file";
        file.Reset();
    }
    return file;
}

// The shared memory the decoder writes into: its size fixed at the largest
// result, which costs nothing until written.
FileDescriptor ResultMemory(std::string& problem) {
    FileDescriptor memory(memfd_create("nimbolo-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!memory.IsOpen() || ftruncate(memory.Get(), static_cast<off_t>(decoder::ResultBytes)) != 0 ||
        fcntl(memory.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) {
        problem = "no shared memory for the decoder: " + SystemReason(errno);
        memory.Reset();
    }
    return memory;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The decoder's pixels, mapped copy-on-write: the picture is read in place
// and may be drawn on like any other.
struct Mapping {
    void* base;
    std::size_t length;
};

void Unmap(void* info) {
    std::unique_ptr<Mapping> mapping(static_cast<Mapping*>(info));
    munmap(mapping->base, mapping->length);
}

int KnownError(std::int32_t error) {
    switch (error) {
    case ErrorNumber::FileNotFound:
    case ErrorNumber::OutOfMemory:
        return error;
    default:
        return ErrorNumber::InvalidFileFormat;
    }
}

// The result the decoder wrote, checked before anything is read by its
// sizes. The memory is sealed against writing first, which holds only when
// the decoder has let go of it (or ended): nothing can change it after.
DecodedPicture ReadResult(int memory, DecodeDepth depth) {
    const DecodedPicture garbage =
        Failed(ErrorNumber::InvalidFileFormat, "the decoder gave back a damaged result");
    decoder::ResultHeader header;
    if (fcntl(memory, F_ADD_SEALS, F_SEAL_WRITE) != 0 ||
        pread(memory, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        header.magic != decoder::Magic) {
        return garbage;
    }
    header.reason[sizeof header.reason - 1] = '\0';
    if (header.error != 0) {
        return Failed(KnownError(header.error), Printable(header.reason));
    }
    if (!WithinPictureLimits(header.fullWidth, header.fullHeight)) {
        return garbage;
    }
    if (depth == DecodeDepth::Header) {
        DecodedPicture probed;
        probed.fullSize = {header.fullWidth, header.fullHeight};
        return probed;
    }
    const bool opaque = header.format == decoder::ResultFormat::Opaque;
    if (!WithinPictureLimits(header.width, header.height) ||
        (!opaque && header.format != decoder::ResultFormat::Premultiplied)) {
        return garbage;
    }
    const auto rowBytes = static_cast<std::size_t>(header.width) * 4;
    const std::size_t length =
        decoder::ResultHeaderBytes + rowBytes * static_cast<std::size_t>(header.height);
    struct stat status {};
    if (fstat(memory, &status) != 0 || static_cast<std::uint64_t>(status.st_size) < length) {
        return garbage;
    }
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_POPULATE, memory, 0);
    if (base == MAP_FAILED) {
        return Failed(ErrorNumber::OutOfMemory, "no memory to take the picture over");
    }
    auto mapping = std::make_unique<Mapping>(Mapping{base, length});
    DecodedPicture decoded;
    decoded.image =
        QImage(static_cast<uchar*>(base) + decoder::ResultHeaderBytes, header.width, header.height,
               static_cast<qsizetype>(rowBytes),
               opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied, Unmap, mapping.get());
    if (decoded.image.isNull()) {
        return Failed(ErrorNumber::OutOfMemory, "no memory to take the picture over");
    }
    mapping.release();
    decoded.fullSize = {header.fullWidth, header.fullHeight};
    return decoded;
}

// How a conversation with the decoder ended.
enum class Outcome { Done, Ended, TimedOut };

// What the decoder writes on standard error: its first lines, and how many
// lines in all.
struct DecoderErrors {
    std::string written;
    std::size_t lines = 0;

    // Reads what is there now; true at the end of the pipe (or a failure).
    bool Read(int fd) {
        char block[4096];
        for (;;) {
            const ssize_t got = read(fd, block, sizeof block);
            if (got <= 0) {
                return got == 0 || (errno != EAGAIN && errno != EINTR);
            }
            const std::string_view text(block, static_cast<std::size_t>(got));
            lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
            written.append(text.substr(0, KeptErrorBytes - std::min(KeptErrorBytes, written.size())));
        }
    }

    // The first line, and how many more.
    std::string Warning() const {
        const std::size_t start = written.find_first_not_of('\n');
        if (start == std::string::npos) {
            return {};
        }
        const std::size_t end = written.find('\n', start);
        std::string warning = Printable(std::string_view(written).substr(start, end - start));
        if (lines > 1) {
            warning += " (and " + std::to_string(lines - 1) + " more)";
        }
        return warning;
    }
};

// How long the decoder's main thread has waited for a processor while ready
// to run (the second field of /proc/PID/schedstat); nothing where the kernel
// does not say (or the decoder has gone).
std::optional<std::chrono::nanoseconds> WaitedForProcessor(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", static_cast<int>(pid));
    FileDescriptor file(open(path, O_RDONLY | O_CLOEXEC));
    char text[128] = {};
    if (!file.IsOpen() || read(file.Get(), text, sizeof text - 1) <= 0) {
        return std::nullopt;
    }
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) {
        return std::nullopt;
    }
    return std::chrono::nanoseconds(waiting);
}

std::string StatusReason(int status) {
    if (WIFSIGNALED(status)) {
        const int number = WTERMSIG(status);
        if (number == SIGXCPU || number == SIGKILL) {
            return "the decoder used more than its 2 s of processor time";
        }
        const char* name = strsignal(number);
        return std::string("the decoder crashed (") + (name != nullptr ? name : "signal") + ")";
    }
    return "the decoder failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

} // namespace

// One decoder process: it is this program's child until reaped.
struct PictureDecoder::Process {
    pid_t pid = -1;
    FileDescriptor socket;
    FileDescriptor errors;
    FileDescriptor exitWatch;
    bool reaped = false;
    int status = 0;

    ~Process() {
        if (!reaped) {
            kill(pid, SIGKILL);
            Reap();
        }
    }

    void Reap() {
        while (!reaped) {
            const pid_t got = waitpid(pid, &status, 0);
            reaped = got == pid || (got < 0 && errno != EINTR);
        }
    }

    bool HasEnded() {
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
        }
        return reaped;
    }

    static std::unique_ptr<Process> Spawn(const std::string& program, std::string& problem) {
        int pair[2];
        int pipeEnds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            problem = "no socket for the decoder: " + SystemReason(errno);
            return nullptr;
        }
        FileDescriptor ours(pair[0]);
        const FileDescriptor theirs = Raised(pair[1]);
        if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
            problem = "no pipe for the decoder: " + SystemReason(errno);
            return nullptr;
        }
        FileDescriptor errorsRead(pipeEnds[0]);
        const FileDescriptor errorsWrite = Raised(pipeEnds[1]);
        // Blocking for the decoder, which writes its lines as they come.
        fcntl(errorsWrite.Get(), F_SETFL, 0);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errorsWrite.Get(), 2);
        posix_spawn_file_actions_adddup2(&actions, theirs.Get(), decoder::SocketFd);
        posix_spawn_file_actions_addclosefrom_np(&actions, decoder::SocketFd + 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t blocked;
        sigfillset(&blocked);
        posix_spawnattr_setsigdefault(&attributes, &blocked);
        sigemptyset(&blocked);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        std::vector<std::string> arguments{program, std::to_string(getpid())};
        std::vector<char*> argv = Pointers(arguments);
        pid_t pid = -1;
        // The decoder tells Qt itself to draw in memory only.
        const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (failed != 0) {
            problem = "the picture decoder " + program + " cannot be started: " + SystemReason(failed);
            return nullptr;
        }
        auto process = std::make_unique<Process>();
        process->pid = pid;
        process->socket = std::move(ours);
        process->errors = std::move(errorsRead);
        // Where the kernel offers it, a descriptor that becomes readable when
        // the decoder ends; else the end is polled for.
        process->exitWatch.Reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
        return process;
    }

    // The request with the picture and the shared memory; false when the
    // decoder is no longer there to take it.
    bool Send(const decoder::Request& request, int picture, int memory) const {
        return decoder::SendRequest(socket.Get(), request, picture, memory);
    }

    // Talks with the decoder until it is done, ends or runs out of time:
    // tells it the size needed (asking `need`), keeps what it writes on
    // standard error. The time limit counts the wall time the decoder had,
    // not the time it waited for a processor that other programs held.
    Outcome Converse(const PictureSizeNeed& need, DecoderErrors& written) {
        const auto started = Clock::now();
        const std::chrono::nanoseconds waitedBefore =
            WaitedForProcessor(pid).value_or(std::chrono::nanoseconds{});
        std::chrono::nanoseconds waited = waitedBefore;
        bool talking = true;
        bool listening = true;
        while (!HasEnded()) {
            const auto elapsed = Clock::now() - started;
            waited = std::max(waited, WaitedForProcessor(pid).value_or(waited));
            const auto had = elapsed - (waited - waitedBefore);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::min(TimeLimit - had, TimeLimit * BusyMachineFactor - elapsed));
            if (left.count() <= 0) {
                return Outcome::TimedOut;
            }
            pollfd watch[3] = {{talking ? socket.Get() : -1, POLLIN, 0},
                               {listening ? errors.Get() : -1, POLLIN, 0},
                               {exitWatch.Get(), POLLIN, 0}};
            // Without a descriptor for the decoder's end, it is looked for
            // often; the time it had is looked at a few times a second.
            const int wait = std::min(exitWatch.IsOpen() ? 100 : 5, static_cast<int>(left.count()));
            if (poll(watch, 3, wait) < 0 && errno != EINTR) {
                return Outcome::TimedOut;
            }
            if (watch[1].revents != 0 && written.Read(errors.Get())) {
                listening = false;
            }
            if (watch[0].revents == 0) {
                continue;
            }
            decoder::Message told;
            const ssize_t got = recv(socket.Get(), &told, sizeof told, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (got != static_cast<ssize_t>(sizeof told) || told.magic != decoder::Magic) {
                talking = false;
            } else if (told.kind == decoder::MessageKind::Done) {
                return Outcome::Done;
            } else if (told.kind == decoder::MessageKind::PictureSize && need) {
                PictureSize needed{told.width, told.height};
                SkipOnFailure([&] { needed = need({told.width, told.height}); });
                const decoder::Message answer{decoder::Magic, decoder::MessageKind::SizeNeeded,
                                              std::max(needed.width, 0), std::max(needed.height, 0)};
                send(socket.Get(), &answer, sizeof answer, MSG_NOSIGNAL);
            }
        }
        return Outcome::Ended;
    }
};

PictureDecoder::PictureDecoder(std::string program) : program_(std::move(program)) {}

PictureDecoder::~PictureDecoder() = default;

void PictureDecoder::Start() {
    if (ready_ && !ready_->HasEnded()) {
        return;
    }
    std::string problem;
    ready_ = Process::Spawn(program_, problem);
}

std::unique_ptr<PictureDecoder::Process> PictureDecoder::TakeReady(std::string& problem) {
    std::unique_ptr<Process> process = std::move(ready_);
    if (process && !process->HasEnded()) {
        return process;
    }
    return Process::Spawn(program_, problem);
}

DecodedPicture PictureDecoder::Decode(std::string_view path, DecodeDepth depth, const PictureSizeNeed& need) {
    finished_.reset();
    std::string problem;
    const FileDescriptor picture = OpenPicture(path, problem);
    if (!picture.IsOpen()) {
        return Failed(ErrorNumber::FileNotFound, problem);
    }
    const FileDescriptor memory = ResultMemory(problem);
    if (!memory.IsOpen()) {
        return Failed(ErrorNumber::OutOfMemory, problem);
    }
    decoder::Request request;
    request.pixels = depth == DecodeDepth::Pixels ? 1 : 0;
    request.asksSize = need ? 1 : 0;
    // A decoder made ready earlier may have gone meanwhile: then a new one.
    std::unique_ptr<Process> process = TakeReady(problem);
    if (process && !process->Send(request, picture.Get(), memory.Get())) {
        process = Process::Spawn(program_, problem);
        if (process && !process->Send(request, picture.Get(), memory.Get())) {
            process.reset();
            problem = "the picture decoder " + program_ + " ended before it took the picture";
        }
    }
    if (!process) {
        return Failed(ErrorNumber::InvalidFileFormat, problem);
    }

    DecoderErrors errors;
    const Outcome outcome = process->Converse(need, errors);
    DecodedPicture decoded;
    switch (outcome) {
    case Outcome::Done:
        // Ended now, and reaped later: its end takes time that the picture
        // need not wait for.
        kill(process->pid, SIGKILL);
        errors.Read(process->errors.Get());
        decoded = ReadResult(memory.Get(), depth);
        finished_ = std::move(process);
        break;
    case Outcome::Ended:
        errors.Read(process->errors.Get());
        decoded = WIFEXITED(process->status) && WEXITSTATUS(process->status) == 0
                      ? ReadResult(memory.Get(), depth)
                      : Failed(ErrorNumber::InvalidFileFormat, StatusReason(process->status));
        break;
    case Outcome::TimedOut:
        kill(process->pid, SIGKILL);
        process->Reap();
        errors.Read(process->errors.Get());
        decoded = Failed(ErrorNumber::InvalidFileFormat, "the decoder took longer than 2 s");
        break;
    }
    decoded.warning = errors.Warning();
    return decoded;
}

std::string DecoderProgramFor(const std::string& programFolder) {
    std::string beside = programFolder + "/" + DecoderName;
    if (access(beside.c_str(), X_OK) == 0) {
        return beside;
    }
    return programFolder + "/" + NIMBOLO_INSTALLED_DECODER_FOLDER + "/" + DecoderName;
}

PictureDecoder& PictureDecoder::ForProcess() {
    static PictureDecoder decoder(DecoderProgramFor(ProgramDirectory()));
    return decoder;
}

void StartPictureDecoder() {
    PictureDecoder::ForProcess().Start();
}

} // namespace nimbolo

// Runs another program for a test.
#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The test's own environment, the base that the child's environment is built from.
extern char** environ;

namespace nimbolo::test {
namespace {

using Clock = std::chrono::steady_clock;

// Reads until read returns 0 (end of output) or -1. Because the pipes are non-blocking, -1 usually
// means nothing more for now. An error is not told apart from either case.
void ReadAvailable(int fd, std::string& buffer) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    int out[2];
    int err[2];
    // O_CLOEXEC closes every pipe end at execve. The copies that dup2 makes on descriptors 1 and 2
    // do not carry the flag, so they stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Built before fork. An inherited entry is dropped when an extra entry has the same name up to
    // its first '=', and the extras are appended. For example, HOME=/tmp replaces the inherited
    // HOME.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& extra : environment) {
            replaced = replaced || extra.substr(0, extra.find('=')) == name;
        }
        if (!replaced) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), environment.begin(), environment.end());

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    // In the child. If execve fails, _exit(127) ends it without running the destructors or exit
    // handlers copied from the test process.
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, STDIN_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : arguments) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes the write ends, so a read sees end of file once the child closes its
    // copies.
    close(out[1]);
    close(err[1]);
    stdoutFd_ = out[0];
    stderrFd_ = err[0];
    // Non-blocking reads let ReadAvailable stop on an empty pipe instead of hanging.
    fcntl(stdoutFd_, F_SETFL, O_NONBLOCK);
    fcntl(stderrFd_, F_SETFL, O_NONBLOCK);
}

// A child still running is killed and waited for, so none is left as a zombie.
ChildProcess::~ChildProcess() {
    if (!ended_) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
    close(stdoutFd_);
    close(stderrFd_);
}

// With WNOHANG, waitpid returns 0 while the child runs, and r != pid_ treats that the same as an
// error. After the first success, ended_ short-circuits every later call, because a child can be
// reaped only once.
bool ChildProcess::Reap(bool block) {
    if (ended_) {
        return true;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r != pid_) {
        return false;
    }
    ended_ = true;
    // At most one of exitStatus_ and signal_ is set, so a death by signal makes WaitForExit return
    // nothing.
    if (WIFEXITED(status)) {
        exitStatus_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        signal_ = WTERMSIG(status);
    }
    return true;
}

bool ChildProcess::Running() {
    return !Reap(false);
}

bool ProcessEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number;
    std::string name;
    char state = '?';
    // The first three fields of /proc/<pid>/stat are the id, the name and the state. A file that
    // cannot be read counts as ended, as does the zombie state 'Z'.
    return !(stat >> number >> name >> state) || state == 'Z';
}

// Checks every 5 ms and drains both pipes while waiting, so a child with much output does not
// stall on a full pipe. It drains them once more after the end to collect the last output.
std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!Reap(false)) {
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        ReadAvailable(stdoutFd_, stdoutBuffer_);
        ReadAvailable(stderrFd_, stderrBuffer_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ReadAvailable(stdoutFd_, stdoutBuffer_);
    ReadAvailable(stderrFd_, stderrBuffer_);
    return exitStatus_;
}

// Lines already buffered come first. Each poll waits at most 50 ms, so the deadline is checked at
// least that often. A zero timeout returns only lines already available.
std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        ReadAvailable(stdoutFd_, stdoutBuffer_);
        const auto newline = stdoutBuffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = stdoutBuffer_.substr(0, newline);
            stdoutBuffer_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd p{stdoutFd_, POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
}

std::string ChildProcess::StandardError() {
    ReadAvailable(stderrFd_, stderrBuffer_);
    return stderrBuffer_;
}

void ChildProcess::Terminate() {
    if (!ended_) {
        kill(pid_, SIGTERM);
    }
}

// If the child is still running at the timeout, ExitStatus stays empty and the destructor kills it
// on return. The zero-timeout ReadLine loop collects every complete line that is buffered.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds timeout, const std::vector<std::string>& environment) {
    ChildProcess child(program, arguments, environment);
    RunResult result;
    result.ExitStatus = child.WaitForExit(timeout);
    std::string line;
    while (auto l = child.ReadLine(std::chrono::milliseconds(0))) {
        result.Output += *l + "\n";
    }
    result.Errors = child.StandardError();
    return result;
}

} // namespace nimbolo::test

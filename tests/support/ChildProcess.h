// Runs another program for a test: the program under test or a helper tool,
// with its output captured and a bounded wait for its end.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nimbolo::test {

class ChildProcess {
public:
    // Starts `program` with `arguments`; extra environment entries are
    // "NAME=value" texts added to (or replacing in) the test's own environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit status once the process has ended within `timeout`; nothing if
    // it is still running then (or was ended by a signal: see Signal()).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();
    std::optional<int> Signal() const { return signal_; }
    // One line of standard output (without its newline), waiting up to `timeout`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Everything the process wrote to standard error so far.
    std::string StandardError();
    void Terminate();

private:
    bool Reap(bool block);

    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::string stdoutBuffer_;
    std::string stderrBuffer_;
    bool ended_ = false;
    std::optional<int> exitStatus_;
    std::optional<int> signal_;
};

// Whether the process with this id has ended: gone, or a zombie until
// whoever inherited it reaps it.
bool ProcessEnded(pid_t pid);

// Runs a program to its end (bounded by `timeout`) and returns its exit status
// and standard output.
struct RunResult {
    std::optional<int> ExitStatus;
    std::string Output;
    std::string Errors;
};
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     std::chrono::milliseconds timeout, const std::vector<std::string>& environment = {});

} // namespace nimbolo::test

// Confining a process that handles untrusted input (the picture decoder): its
// resources limited, and the system calls that reach outside it refused.
#pragma once

#include <cstdint>

namespace nimbolo {

struct SandboxLimits {
    // How far the address space may grow beyond what it holds now.
    std::uint64_t addressSpaceGrowth = 0;
    // Processor seconds beyond those used so far: then SIGXCPU, a second
    // later SIGKILL.
    unsigned cpuSeconds = 0;
};

// Sets the limits, and no core dumps. False when one could not be set.
bool LimitProcess(const SandboxLimits& limits);

// From now on, for every thread of the process and for good: opening,
// creating or changing files by name, sockets, starting programs or
// processes (threads remain), signals to other processes, tracing, System V
// shared memory and the like fail with an error (EACCES for opening files,
// ENOSYS for a few calls the C library then does without, EPERM for the
// rest). What is already open stays usable. False where the kernel has no
// system call filters (the process then runs unfiltered).
bool RefuseOutsideAccess();

} // namespace nimbolo

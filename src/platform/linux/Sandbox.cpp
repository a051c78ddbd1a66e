// The sandbox of a process that handles untrusted input: resource limits, and
// a seccomp filter that refuses the system calls reaching outside the process.
// The filter lists what is refused rather than what is allowed: decoders and
// the C library use a wide and changing set of harmless calls, and a call
// refused by mistake would break a picture, not protect anything.
#include "platform/linux/Sandbox.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace nimbolo {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t FilterArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t FilterArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t FilterArchitecture = 0;
#endif

constexpr std::uint32_t Allow = SECCOMP_RET_ALLOW;

constexpr std::uint32_t Fail(int error) {
    return SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA);
}

// Calls that reach files by name, create or change them. Opening fails as a
// missing permission does, which every decoder handles.
constexpr long OpeningCalls[] = {
#ifdef __NR_open
    __NR_open,
#endif
#ifdef __NR_creat
    __NR_creat,
#endif
    __NR_openat,
#ifdef __NR_openat2
    __NR_openat2,
#endif
    __NR_open_by_handle_at,
    __NR_name_to_handle_at,
};

constexpr long RefusedCalls[] = {
// Changing files and folders by name.
#ifdef __NR_mknod
    __NR_mknod,
#endif
    __NR_mknodat,
#ifdef __NR_mkdir
    __NR_mkdir,
#endif
    __NR_mkdirat,
#ifdef __NR_rmdir
    __NR_rmdir,
#endif
#ifdef __NR_unlink
    __NR_unlink,
#endif
    __NR_unlinkat,
#ifdef __NR_rename
    __NR_rename,
#endif
#ifdef __NR_renameat
    __NR_renameat,
#endif
    __NR_renameat2,
#ifdef __NR_link
    __NR_link,
#endif
    __NR_linkat,
#ifdef __NR_symlink
    __NR_symlink,
#endif
    __NR_symlinkat,
#ifdef __NR_chmod
    __NR_chmod,
#endif
    __NR_fchmodat,
#ifdef __NR_chown
    __NR_chown,
#endif
#ifdef __NR_lchown
    __NR_lchown,
#endif
    __NR_fchownat,
    __NR_truncate,
#ifdef __NR_utime
    __NR_utime,
#endif
#ifdef __NR_utimes
    __NR_utimes,
#endif
#ifdef __NR_futimesat
    __NR_futimesat,
#endif
    __NR_utimensat,
    __NR_setxattr,
    __NR_lsetxattr,
    __NR_removexattr,
    __NR_lremovexattr,
    __NR_mount,
    __NR_umount2,
    __NR_pivot_root,
    __NR_chroot,
    __NR_swapon,
    __NR_swapoff,
    __NR_acct,
    __NR_quotactl,
    __NR_fanotify_init,
    __NR_mq_open,
    // The network and other processes' memory.
    __NR_socket,
    __NR_socketpair,
    __NR_connect,
    __NR_bind,
    __NR_listen,
    __NR_accept,
    __NR_accept4,
    __NR_shmget,
    __NR_shmat,
    __NR_msgget,
    __NR_semget,
    __NR_process_vm_readv,
    __NR_process_vm_writev,
    __NR_ptrace,
    __NR_kcmp,
    __NR_pidfd_open,
    __NR_pidfd_getfd,
    __NR_pidfd_send_signal,
    __NR_tkill,
    // Programs and processes.
    __NR_execve,
    __NR_execveat,
#ifdef __NR_fork
    __NR_fork,
#endif
#ifdef __NR_vfork
    __NR_vfork,
#endif
    __NR_unshare,
    __NR_setns,
    __NR_personality,
    // The kernel's own machinery.
    __NR_bpf,
    __NR_perf_event_open,
    __NR_userfaultfd,
    __NR_keyctl,
    __NR_add_key,
    __NR_request_key,
    __NR_init_module,
    __NR_finit_module,
    __NR_delete_module,
    __NR_kexec_load,
    __NR_reboot,
};

// Calls the C library tries first and does without: clone3 (whose flags a
// filter cannot read) falls back to clone; io_uring would run calls outside
// the filter.
constexpr long MissingCalls[] = {
    __NR_clone3,
    __NR_io_uring_setup,
    __NR_io_uring_enter,
    __NR_io_uring_register,
};

// Signals to the process itself only: its own id as the first argument.
constexpr long OwnSignalCalls[] = {__NR_kill, __NR_tgkill, __NR_rt_sigqueueinfo, __NR_rt_tgsigqueueinfo};

constexpr std::uint32_t ArgumentLow = offsetof(seccomp_data, args[0]);
constexpr std::uint32_t ArgumentHigh = offsetof(seccomp_data, args[0]) + 4;

class FilterProgram {
public:
    void Load(std::uint32_t offset) { code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void Return(std::uint32_t action) { code_.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }
    // When the accumulator equals `value`, go on; else skip `skip` statements.
    void IfEqual(std::uint32_t value, std::uint8_t skip) {
        code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, skip));
    }
    // A system call number (in the accumulator) answered with `action`.
    void Answer(long number, std::uint32_t action) {
        IfEqual(static_cast<std::uint32_t>(number), 1);
        Return(action);
    }
    std::vector<sock_filter>& Code() { return code_; }

private:
    std::vector<sock_filter> code_;
};

std::vector<sock_filter> BuildFilter() {
    const auto self = static_cast<std::uint32_t>(getpid());
    FilterProgram program;
    // Another architecture's calls (a 32-bit call from a 64-bit process)
    // have other numbers: refused outright.
    program.Load(offsetof(seccomp_data, arch));
    program.Code().push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, FilterArchitecture, 1, 0));
    program.Return(SECCOMP_RET_KILL_PROCESS);
    program.Load(offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    // The x32 numbers.
    program.Code().push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));
    program.Return(Fail(EPERM));
#endif
    for (const long number : OpeningCalls) {
        program.Answer(number, Fail(EACCES));
    }
    for (const long number : RefusedCalls) {
        program.Answer(number, Fail(EPERM));
    }
    for (const long number : MissingCalls) {
        program.Answer(number, Fail(ENOSYS));
    }
    for (const long number : OwnSignalCalls) {
        program.IfEqual(static_cast<std::uint32_t>(number), 6);
        program.Load(ArgumentLow);
        program.IfEqual(self, 3);
        program.Load(ArgumentHigh);
        program.IfEqual(0, 1);
        program.Return(Allow);
        program.Return(Fail(EPERM));
    }
    // clone makes threads only: the flags are its first argument.
    program.IfEqual(static_cast<std::uint32_t>(__NR_clone), 4);
    program.Load(ArgumentLow);
    program.Code().push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1));
    program.Return(Allow);
    program.Return(Fail(EPERM));
    program.Return(Allow);
    return std::move(program.Code());
}

bool SetLimit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    return setrlimit(resource, &limit) == 0;
}

// The address space the process holds now, from /proc/self/statm (in pages).
std::uint64_t AddressSpaceNow() {
    char text[128] = {};
    FILE* statm = std::fopen("/proc/self/statm", "re");
    if (statm == nullptr) {
        return 0;
    }
    const std::size_t got = std::fread(text, 1, sizeof text - 1, statm);
    std::fclose(statm);
    text[got] = '\0';
    return std::strtoull(text, nullptr, 10) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

bool LimitProcess(const SandboxLimits& limits) {
    bool all = SetLimit(RLIMIT_CORE, 0, 0);
    const std::uint64_t space = AddressSpaceNow() + limits.addressSpaceGrowth;
    all = SetLimit(RLIMIT_AS, space, space) && all;
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const auto spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + 1);
    all = SetLimit(RLIMIT_CPU, spent + limits.cpuSeconds, spent + limits.cpuSeconds + 1) && all;
    return all;
}

bool RefuseOutsideAccess() {
    if (FilterArchitecture == 0) {
        return false;
    }
    std::vector<sock_filter> code = BuildFilter();
    const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return false;
    }
    // Every thread at once, where the kernel can; a process without helper
    // threads is filtered whole by the older call too.
    if (syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0) {
        return true;
    }
    return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

} // namespace nimbolo

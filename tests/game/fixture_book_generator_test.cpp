// The generated book is written by the generator alone: in a child process that a seccomp filter
// kills at its first attempt to start another process (fork, vfork, a clone without
// CLONE_THREAD, exec), the whole pack is still written, and it stays a few megabytes.

#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fixtures/fixture_book.h"
#include "fixtures/temp_dir.h"

namespace {

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArch = 0;
#endif

constexpr int kNoFilter = 77;

// Installs the filter on the calling process: every system call that would start a process kills
// it with SIGSYS; clone3, whose flags a filter cannot read, fails with ENOSYS so that the C
// library falls back to clone. False when the filter could not be installed.
bool ForbidNewProcesses() {
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        // clone: a thread passes, a process is killed (the flags are its first argument).
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    const std::vector<long> forbidden = {
#ifdef __NR_fork
        __NR_fork,
#endif
#ifdef __NR_vfork
        __NR_vfork,
#endif
        __NR_execve, __NR_execveat};
    for (const long number : forbidden) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

TEST(FixtureBookGenerator, WritesThePackWithoutStartingAnotherProgram) {
    if (kArch == 0) GTEST_SKIP() << "no seccomp filter for this architecture";
    TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!ForbidNewProcesses()) _exit(kNoFilter);
        _exit(bookgen::WritePack(dir.Path()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter) GTEST_SKIP() << "seccomp filters unavailable";
    const bool startedAProcess = WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS;
    ASSERT_FALSE(startedAProcess) << "the generator tried to start a process (an outside image or sound tool?)";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the pack was not written";
    const std::filesystem::path pack = dir.Path() / "data.grp";
    ASSERT_TRUE(std::filesystem::exists(pack));
    // Pictures and sounds are stored compressed: a few megabytes.
    EXPECT_LT(std::filesystem::file_size(pack), 4u << 20);
}

}  // namespace

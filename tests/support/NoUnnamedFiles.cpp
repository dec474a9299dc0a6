/*
 * Installs a seccomp BPF filter under which open and openat calls carrying the O_TMPFILE bit fail
 * with EOPNOTSUPP while other calls pass. The filter checks the architecture, picks the flags
 * argument of the call in question and tests the bit. PR_SET_NO_NEW_PRIVS is set first, as an
 * unprivileged process needs it to install a filter.
 */
#include "tests/support/NoUnnamedFiles.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace test_support {

bool RefuseUnnamedFiles() {
#if defined(__x86_64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr std::uint32_t arch = AUDIT_ARCH_AARCH64;
#else
    // On other machines no filter is installed and the caller learns so.
    return false;
#endif
#ifdef SYS_open
    constexpr std::uint32_t open = SYS_open;
#else
    // A number that matches no call, so the open check falls through to allow.
    constexpr std::uint32_t open = std::uint32_t(-1);  // no such call
#endif
    // The bit that O_TMPFILE adds to O_DIRECTORY, in the flags: the third argument of
    // openat, the second of open, whose low half is read (both machines are little-endian).
    constexpr std::uint32_t tmpfile = O_TMPFILE & ~O_DIRECTORY;
    // Offset of the i-th 64-bit argument in seccomp_data; a 32-bit load there reads its low half.
    constexpr auto argument = [](int i) { return std::uint32_t(offsetof(seccomp_data, args) + i * sizeof(__u64)); };
    // Jump offsets count from the next instruction: at 4 a call other than openat skips 2 to 7;
    // openat loads its flags and jumps 2 from 7 to 9; at 7 a call other than open skips 3 to 11;
    // at 9 a clear bit skips 1 to 11.
    sock_filter program[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        /* 2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 2),
        /* 5 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(2)),
        /* 6 */ BPF_STMT(BPF_JMP | BPF_JA, 2),
        /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, open, 0, 3),
        /* 8 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(1)),
        /* 9 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile, 0, 1),
        /* 10 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        /* 11 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace test_support

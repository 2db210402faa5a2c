// Runs a command where the system refuses ptrace, as the seccomp filters of some containers do:
// every ptrace(2) call of the command and of the processes it starts fails with EPERM. The tests
// run their probes and programs under it to see what they do where ptrace is not allowed.
// Usage: objectdemos_deny_ptrace COMMAND [ARGUMENT...]

#include <seccomp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr int usageStatus = 2;
// The status of a command that could not be run, as env(1) and the shells give it.
constexpr int cannotRunStatus = 127;
constexpr int cannotFilterStatus = 125;

// Makes every later ptrace(2) call of this process and its children fail with EPERM; the filter
// stays through exec. On x86-64 it covers the i386 and x32 calls too, so that a 32-bit program
// runs under it as under a container's filter, instead of being killed as of an unknown kind.
// Returns whether it is in place.
bool denyPtrace() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return false;
    }
    if (seccomp_arch_native() == SCMP_ARCH_X86_64 &&
        (seccomp_arch_add(filter, SCMP_ARCH_X86) != 0 || seccomp_arch_add(filter, SCMP_ARCH_X32) != 0)) {
        seccomp_release(filter);
        return false;
    }
    const bool loaded =
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ptrace), 0) == 0 && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: objectdemos_deny_ptrace COMMAND [ARGUMENT...]\n");
        return usageStatus;
    }
    if (!denyPtrace()) {
        std::fprintf(stderr, "objectdemos_deny_ptrace: cannot install the seccomp filter\n");
        return cannotFilterStatus;
    }
    std::vector<char*> command(std::next(argv), std::next(argv, argc));
    command.push_back(nullptr);
    execvp(command.front(), command.data());
    std::fprintf(stderr, "objectdemos_deny_ptrace: cannot run %s: %s\n", command.front(), std::strerror(errno));
    return cannotRunStatus;
}

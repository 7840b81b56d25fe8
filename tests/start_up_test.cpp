// SPDX-License-Identifier: MIT
// What the start-up promises, read from the running program while it waits for its input:
// relocated data read-only, no page both writable and executable, and a stack guard that a
// string overrun cannot copy and that differs from run to run.
#include "program_runner.hpp"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr bool program_is_emulated = DATE_PROGRAM_EMULATED;
constexpr bool program_has_own_start_up = DATE_OWN_START_UP;

interactive_program started_and_waiting(const std::vector<std::string>& command = {}) {
    interactive_program program = interactive_program::on_pipes(command);
    const std::string prompt = "Enter date (mm/dd/yy):";
    EXPECT_EQ(program.read_until(prompt, 10s), prompt);
    return program;
}

struct mapping {
    std::uintptr_t start;
    std::uintptr_t end;
    std::string permissions;
    std::string line;
};

std::vector<mapping> mappings_of(int pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<mapping> found;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        mapping entry{0, 0, "", line};
        char dash = 0;
        fields >> std::hex >> entry.start >> dash >> entry.end >> entry.permissions;
        found.push_back(entry);
    }
    return found;
}

// The auxiliary vector's entry `type`, as the kernel gave it to the process.
std::uintptr_t auxiliary_entry(int pid, std::uint64_t type) {
    std::ifstream auxv("/proc/" + std::to_string(pid) + "/auxv", std::ios::binary);
    for (Elf64_auxv_t entry{}; auxv.read(reinterpret_cast<char*>(&entry), sizeof entry);) {
        if (entry.a_type == type) {
            return static_cast<std::uintptr_t>(entry.a_un.a_val);
        }
    }
    return 0;
}

struct program_file {
    Elf64_Ehdr header{};
    std::vector<Elf64_Phdr> program_headers;
};

program_file read_program_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    program_file read;
    file.read(reinterpret_cast<char*>(&read.header), sizeof read.header);
    read.program_headers.resize(read.header.e_phnum);
    file.seekg(static_cast<std::streamoff>(read.header.e_phoff));
    file.read(reinterpret_cast<char*>(read.program_headers.data()),
              static_cast<std::streamsize>(read.program_headers.size() * sizeof(Elf64_Phdr)));
    return read;
}

std::string listing(const std::vector<mapping>& mappings) {
    std::string all;
    for (const mapping& entry : mappings) {
        all += entry.line + "\n";
    }
    return all;
}

TEST(StartUp, LeavesRelocatedDataReadOnlyAndNoPageWritableAndExecutable) {
    if (program_is_emulated) {
        GTEST_SKIP() << "skipped, because the emulator's memory is not the program's";
    }
    interactive_program program = started_and_waiting();
    const std::vector<mapping> mappings = mappings_of(program.pid());
    const program_file file = read_program_file(program_path());
    if (file.header.e_ident[EI_CLASS] != ELFCLASS64) {
        GTEST_SKIP() << "skipped, because the test reads 64-bit programs only";
    }
    const auto bias =
        static_cast<std::uintptr_t>(auxiliary_entry(program.pid(), AT_ENTRY) - file.header.e_entry);
    // Of the size the kernel maps, which some architectures let it choose.
    const std::uint64_t page_size = auxiliary_entry(program.pid(), AT_PAGESZ);
    ASSERT_NE(page_size, 0U) << "the kernel gave no page size";

    for (const mapping& entry : mappings) {
        EXPECT_FALSE(entry.permissions.find('w') != std::string::npos &&
                     entry.permissions.find('x') != std::string::npos)
            << "writable and executable: " << entry.line;
    }
    bool has_relro = false;
    for (const Elf64_Phdr& header : file.program_headers) {
        if (header.p_type != PT_GNU_RELRO) {
            continue;
        }
        has_relro = true;
        // The whole pages of the segment, as a loader protects them.
        const std::uint64_t first = (bias + header.p_vaddr) & ~(page_size - 1);
        const std::uint64_t last = (bias + header.p_vaddr + header.p_memsz) & ~(page_size - 1);
        ASSERT_LT(first, last) << "RELRO covers no whole page";
        for (std::uint64_t page = first; page < last; page += page_size) {
            bool mapped_read_only = false;
            for (const mapping& entry : mappings) {
                if (entry.start <= page && page < entry.end) {
                    mapped_read_only = entry.permissions.starts_with("r-");
                }
            }
            EXPECT_TRUE(mapped_read_only)
                << "relocated page " << std::hex << page << " is not read-only in\n"
                << listing(mappings);
        }
    }
    EXPECT_TRUE(has_relro) << "the program has no RELRO segment";
    EXPECT_EQ(program.wait(), 1);  // no date came
}

#if defined(__x86_64__)
// The stack protector's guard of the process's thread, where the x86-64 ABI keeps it (at 0x28
// from the thread pointer), and the first word of the kernel's random bytes (AT_RANDOM) that it
// is taken from.
struct guard_source {
    std::uint64_t guard;
    std::uint64_t random_word;
};

// Reads a word of the stopped process `pid`.
std::optional<std::uint64_t> word_of(int pid, std::uintptr_t address) {
    errno = 0;
    const long word = ::ptrace(PTRACE_PEEKDATA, pid, address, nullptr);
    return errno == 0 ? std::optional(static_cast<std::uint64_t>(word)) : std::nullopt;
}

// Stops the process `pid` and gives where its thread pointer points, or nothing when it cannot
// be traced here; `then` is called on the stopped process before it is let go.
template <typename Then>
bool with_process_stopped(int pid, Then then) {
    if (::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) {
        return false;
    }
    int status = 0;
    user_regs_struct registers{};
    const bool stopped = ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0 &&
                         ::waitpid(pid, &status, 0) == pid &&
                         ::ptrace(PTRACE_GETREGS, pid, nullptr, &registers) == 0;
    if (stopped) {
        then(registers.fs_base + 0x28);
    }
    ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    return stopped;
}

// Which bytes of the random word a guard keeps, of those that are known: a random byte that is
// zero in this process cannot tell a kept byte from a zeroed one.
struct guard_layout {
    std::uint64_t kept;
    std::uint64_t known;
};

// The bytes of the random word that a guard keeps: the own start-up zeroes the lowest, as glibc
// does; a program on the C library keeps those that it keeps, which this process, linked with the
// same C library, shows in its own guard. Nothing where that guard is not the random word's.
std::optional<guard_layout> bytes_kept_in_the_guard() {
    if (program_has_own_start_up) {
        return guard_layout{~std::uint64_t{0xff}, ~std::uint64_t{0}};
    }
    std::uint64_t own_guard = 0;
    asm("movq %%fs:0x28, %0" : "=r"(own_guard));
    std::uint64_t own_random_word = 0;
    const std::uintptr_t own_random_address = auxiliary_entry(::getpid(), AT_RANDOM);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the kernel names the bytes by their address
    const auto* own_random_bytes = reinterpret_cast<const void*>(own_random_address);
    std::memcpy(&own_random_word, own_random_bytes, sizeof own_random_word);
    guard_layout layout{0, ~std::uint64_t{0}};
    for (unsigned byte = 0; byte < sizeof layout.kept; ++byte) {
        const std::uint64_t lane = std::uint64_t{0xff} << (8 * byte);
        if ((own_random_word & lane) == 0) {
            layout.known &= ~lane;  // one time in 256 the random byte is zero
        } else if ((own_guard & lane) == (own_random_word & lane)) {
            layout.kept |= lane;
        } else if ((own_guard & lane) != 0) {
            return std::nullopt;
        }
    }
    return layout;
}

std::optional<guard_source> stack_guard_of(int pid) {
    std::optional<guard_source> found;
    const std::uintptr_t random_bytes = auxiliary_entry(pid, AT_RANDOM);
    with_process_stopped(pid, [&](std::uintptr_t guard_address) {
        const std::optional<std::uint64_t> guard = word_of(pid, guard_address);
        const std::optional<std::uint64_t> random_word = word_of(pid, random_bytes);
        if (guard && random_word) {
            found = guard_source{*guard, *random_word};
        }
    });
    return found;
}

// The start-up finds the random bytes past the environment: the runs have environments of
// both parities, the empty one among them, so that a walk that is off by a word cannot pass by
// the machine's environment.
TEST(StartUp, SetsAStackGuardThatDiffersFromRunToRunWithItsLowByteZero) {
    if (program_is_emulated) {
        GTEST_SKIP() << "skipped, because the emulator's thread is not the program's";
    }
    const std::optional<guard_layout> layout = bytes_kept_in_the_guard();
    if (!layout) {
        GTEST_SKIP() << "skipped, because the C library's guard is not the kernel's random bytes";
    }
    std::vector<std::uint64_t> guards;
    for (const std::string_view environment : {"", "DATE_TEST=1"}) {
        SCOPED_TRACE("environment \"" + std::string(environment) + "\"");
        std::vector<std::string> command{"/usr/bin/env", "-i"};
        if (!environment.empty()) {
            command.emplace_back(environment);
        }
        command.push_back(program_path());
        interactive_program program = started_and_waiting(command);
        const std::optional<guard_source> read = stack_guard_of(program.pid());
        const std::string why = std::strerror(errno);
        EXPECT_EQ(program.wait(), 1);
        if (!read) {
            GTEST_SKIP() << "skipped, because the program cannot be traced here: " << why;
        }
        // As the C library takes it: the first word of the random bytes, a byte of it zeroed.
        EXPECT_EQ(read->guard & layout->known, read->random_word & layout->kept)
            << std::hex << read->guard << " from " << read->random_word;
        guards.push_back(read->guard);
    }
    for (const std::uint64_t guard : guards) {
        EXPECT_NE(guard, 0U);
    }
    EXPECT_NE(guards[0], guards[1]) << std::hex << guards[0];
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the C library's own
extern "C" [[noreturn]] void __stack_chk_fail();

// The signal that ends a process whose guard check failed, as the C library that the tests link,
// which is the program's, ends it: glibc aborts, musl stops at an instruction that faults.
int signal_of_the_c_librarys_guard_check() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(STDERR_FILENO);  // its report
        __stack_chk_fail();
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) {
        return 0;
    }
    return WTERMSIG(status);
}

// A frame that finds its guard changed stops the process there, by a signal, rather than return
// into whatever an overrun wrote: the guard is changed while the program waits for its input.
TEST(StartUp, StopsWhenAFrameFindsItsStackGuardChanged) {
    if (program_is_emulated) {
        GTEST_SKIP() << "skipped, because the emulator's thread is not the program's";
    }
    interactive_program program = started_and_waiting();
    const bool changed = with_process_stopped(program.pid(), [&](std::uintptr_t guard_address) {
        const std::optional<std::uint64_t> guard = word_of(program.pid(), guard_address);
        ASSERT_TRUE(guard);
        ASSERT_EQ(::ptrace(PTRACE_POKEDATA, program.pid(), guard_address, *guard ^ 0x5a5a00), 0);
    });
    if (!changed) {
        GTEST_SKIP() << "skipped, because the program cannot be traced here";
    }
    program.type("7/19/14\n");
    // A run that goes on past the check may never end: it is waited for 10 s, then killed.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, program.pid(), 0));
    ASSERT_GE(ended, 0) << std::strerror(errno);
    pollfd exit{ended, POLLIN, 0};
    const int exited = ::poll(&exit, 1, 10'000);
    ::close(ended);
    ASSERT_EQ(exited, 1) << "the run went on after its guard was changed";
    // The own start-up's check traps.
    EXPECT_EQ(program.wait(),
              128 + (program_has_own_start_up ? SIGILL : signal_of_the_c_librarys_guard_check()));
}
#else
// The guard's tests read it where x86-64 keeps it: a program on its own start-up for another
// architecture fails here rather than pass with its guard unread.
TEST(StartUp, SetsAStackGuardWhereTheTestsReadIt) {
    if (program_has_own_start_up) {
        FAIL() << "the stack guard's tests know where only x86-64 keeps it: add this "
                  "architecture's place beside it";
    }
    GTEST_SKIP() << "skipped, because the stack guard's tests know where only x86-64 keeps it";
}
#endif

TEST(StartUp, StopsBeforeMainWhenTheSystemRefusesWhatItSetsUp) {
    if (!program_has_own_start_up) {
        GTEST_SKIP() << "skipped, because the C library starts this program";
    }
    if (run_script("command -v strace", "").exit_status != 0) {
        GTEST_SKIP() << "skipped, because strace is missing (Debian package strace)";
    }
    const struct {
        std::string_view what;
        std::string_view refused_call;
        std::string err;
    } rows[] = {
        {"the thread pointer", "arch_prctl",
         "04-date: the system refused to set the thread pointer\n"},
        {"RELRO", "mprotect", "04-date: the system refused to make relocated data read-only\n"},
    };
    // A sandbox refuses as it is set up to, and an older or foreign kernel may lack the call.
    for (const std::string_view error : {"EPERM", "EACCES", "ENOSYS"}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " refused with " + std::string(error));
            const program_run run =
                run_script("strace -o /dev/null -e inject=" + std::string(row.refused_call) +
                               ":error=" + std::string(error) + " \"$P\"",
                           "7/19/14\n");
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, row.err);
            EXPECT_EQ(run.exit_status, 127);
        }
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// What the start-up promises, read from the running program while it waits for its input:
// relocated data read-only, no page both writable and executable, and a stack guard that a
// string overrun cannot copy and that differs from run to run.
#include "program_runner.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr bool program_is_emulated = DATE_PROGRAM_EMULATED;
constexpr bool program_has_own_start_up = DATE_PROGRAM_OWN_START_UP;
constexpr std::uintptr_t page_size = 4096;

interactive_program started_and_waiting() {
    interactive_program program = interactive_program::on_pipes();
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
        const std::uintptr_t first = (bias + header.p_vaddr) & ~(page_size - 1);
        const std::uintptr_t last = (bias + header.p_vaddr + header.p_memsz) & ~(page_size - 1);
        ASSERT_LT(first, last) << "RELRO covers no whole page";
        for (std::uintptr_t page = first; page < last; page += page_size) {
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
// from the thread pointer); nothing when the process cannot be traced here.
std::optional<std::uint64_t> stack_guard_of(int pid) {
    if (::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> guard;
    int status = 0;
    user_regs_struct registers{};
    if (::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) == 0 &&
        ::waitpid(pid, &status, 0) == pid &&
        ::ptrace(PTRACE_GETREGS, pid, nullptr, &registers) == 0) {
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKDATA, pid, registers.fs_base + 0x28, nullptr);
        if (errno == 0) {
            guard = static_cast<std::uint64_t>(word);
        }
    }
    ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    return guard;
}

TEST(StartUp, SetsAStackGuardThatDiffersFromRunToRunWithItsLowByteZero) {
    if (program_is_emulated) {
        GTEST_SKIP() << "skipped, because the emulator's thread is not the program's";
    }
    std::vector<std::uint64_t> guards;
    for (int run = 0; run < 2; ++run) {
        interactive_program program = started_and_waiting();
        const std::optional<std::uint64_t> guard = stack_guard_of(program.pid());
        const std::string why = std::strerror(errno);
        EXPECT_EQ(program.wait(), 1);
        if (!guard) {
            GTEST_SKIP() << "skipped, because the program cannot be traced here: " << why;
        }
        guards.push_back(*guard);
    }
    for (const std::uint64_t guard : guards) {
        EXPECT_NE(guard, 0U);
        EXPECT_EQ(guard & 0xff, 0U) << std::hex << guard;
    }
    EXPECT_NE(guards[0], guards[1]) << std::hex << guards[0];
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
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const program_run run =
            run_script("strace -o /dev/null -e inject=" + std::string(row.refused_call) +
                           ":error=EPERM \"$P\"",
                       "7/19/14\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(run.exit_status, 127);
    }
}

}  // namespace

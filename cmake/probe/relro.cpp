// SPDX-License-Identifier: MIT
// A test program of cmake/without-libc.cmake, linked with the C library as the program will be:
// whether the C library's start-up left the pages of RELRO read-only once it relocated them, as
// the linker asked. musl's static start-up leaves them writable. Status 0 where they are
// read-only, or where RELRO ends in the page it starts in; 1, saying so, where they are writable.
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <link.h>
#include <unistd.h>

namespace {

struct Span {
    std::uintptr_t first = 0;
    std::uintptr_t end = 0;
};

// The program is the first object named, before any shared library.
int program_relro(dl_phdr_info* info, std::size_t /*size*/, void* relro) {
    for (unsigned index = 0; index < info->dlpi_phnum; ++index) {
        const auto& header = info->dlpi_phdr[index];
        if (header.p_type == PT_GNU_RELRO) {
            auto& span = *static_cast<Span*>(relro);
            span.first = info->dlpi_addr + header.p_vaddr;
            span.end = span.first + header.p_memsz;
        }
    }
    return 1;
}

// Whether the mapping that holds <address> is writable, from the kernel's list of this
// process's mappings: each line starts "first-end perms".
bool writable(std::uintptr_t address) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) {
        std::fputs("/proc/self/maps cannot be read\n", stderr);
        return true;
    }
    std::array<char, 512> line{};
    bool found = false;
    bool writable = true;
    while (!found && std::fgets(line.data(), line.size(), maps) != nullptr) {
        char* after = nullptr;
        const std::uintptr_t first = std::strtoull(line.data(), &after, 16);
        const std::uintptr_t end = std::strtoull(after + 1, &after, 16);
        found = first <= address && address < end;
        writable = after[2] == 'w';
    }
    std::fclose(maps);
    return !found || writable;
}

}  // namespace

int main() {
    Span relro;
    dl_iterate_phdr(program_relro, &relro);
    // The pages that a start-up makes read-only: from the one RELRO starts in to the one it ends
    // in, which the linker pads it to and which is left as it was.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = relro.first & ~(page - 1);
    const std::uintptr_t end = relro.end & ~(page - 1);
    if (first >= end || !writable(first)) {
        return 0;
    }
    std::fprintf(stderr, "RELRO at %#" PRIxPTR " is writable after start-up\n", first);
    return 1;
}

// SPDX-License-Identifier: MIT
// Runs a program with the console's input in the mode given, as a parent may leave it, and puts
// the mode back after. Usage: console_mode MODE PROGRAM [ARGUMENT...]; its status is the
// program's.
#include "run_child.hpp"

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD before = 0;
    if (GetConsoleMode(console, &before) == 0 ||
        SetConsoleMode(console, static_cast<DWORD>(std::strtoul(argv[1], nullptr, 0))) == 0) {
        return 3;
    }
    const DWORD status = run_child(argc, argv, 2, STARTUPINFOA{});
    SetConsoleMode(console, before);
    return static_cast<int>(status);
}

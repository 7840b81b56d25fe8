// SPDX-License-Identifier: MIT
// Runs a program with no standard input, and its own standard output and error for the
// program's, so that the program has an error to report wherever they go. Usage:
// without_input PROGRAM [ARGUMENT...]; its status is the program's.
#include "run_child.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    STARTUPINFOA startup{};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    return static_cast<int>(run_child(argc, argv, 1, startup));
}

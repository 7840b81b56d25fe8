// SPDX-License-Identifier: MIT
// What the console's test parents share: they start the program that their arguments name and
// take its exit status for their own.
#pragma once

#include <string>
#include <windows.h>

// Runs the command that `argv[first]` onwards give, with `startup`'s handles, and waits for it;
// gives its exit status, or 4 where it could not be started.
inline DWORD run_child(int argc, char** argv, int first, STARTUPINFOA startup) {
    std::string command;
    for (int i = first; i < argc; ++i) {
        command += std::string(i > first ? " " : "") + argv[i];
    }
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    DWORD status = 4;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &started) != 0) {
        WaitForSingleObject(started.hProcess, INFINITE);
        GetExitCodeProcess(started.hProcess, &status);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    }
    return status;
}

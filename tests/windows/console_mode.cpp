// SPDX-License-Identifier: MIT
// Runs a program with the console's input in the mode given, as a parent may leave it, and puts
// the mode back after. Usage: console_mode MODE PROGRAM [ARGUMENT...]; its status is the
// program's.
#include <cstdlib>
#include <string>
#include <windows.h>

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
    std::string command;
    for (int i = 2; i < argc; ++i) {
        command += std::string(i > 2 ? " " : "") + argv[i];
    }
    STARTUPINFOA startup{};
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
    SetConsoleMode(console, before);
    return static_cast<int>(status);
}

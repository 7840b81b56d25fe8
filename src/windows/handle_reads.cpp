// SPDX-License-Identifier: MIT
// A pipe is waited on by a read of no bytes, which consumes nothing: PeekNamedPipe itself
// returns at once, empty or not.
#include "handle_reads.hpp"

#include "handles.hpp"

namespace windows {

namespace {

// A count of bytes, which is at most a buffer's size and so fits a 32-bit ptrdiff_t too.
std::ptrdiff_t counted(DWORD bytes) noexcept {
    return static_cast<std::ptrdiff_t>(bytes);
}

// A pipe that its maker set to PIPE_NOWAIT, whose reads give ERROR_NO_DATA while it is empty.
bool never_waits(HANDLE pipe) noexcept {
    DWORD state = 0;
    return GetNamedPipeHandleState(pipe, &state, nullptr, nullptr, nullptr, nullptr, 0) != 0 &&
           (state & PIPE_NOWAIT) != 0;
}

// Waits, consuming nothing, until an empty pipe has something to peek at or has lost its
// writer: a read of no bytes waits so, and where a message waits says so with ERROR_MORE_DATA.
// A pipe that never waits is looked at again after a pause. 0, or minus the error code.
std::ptrdiff_t wait_for_bytes(HANDLE pipe, std::span<char> buffer) noexcept {
    constexpr DWORD pause_ms = 10;
    DWORD none = 0;
    if (ReadFile(pipe, buffer.data(), 0, &none, nullptr) != 0) {
        return 0;
    }
    switch (GetLastError()) {
        case ERROR_MORE_DATA:
        case ERROR_BROKEN_PIPE:  // the peek that follows says so
            return 0;
        case ERROR_NO_DATA:
            if (never_waits(pipe)) {
                Sleep(pause_ms);
                return 0;
            }
            return -static_cast<std::ptrdiff_t>(ERROR_NO_DATA);
        default:
            return failure();
    }
}

}  // namespace

std::ptrdiff_t read_some(HANDLE handle, std::span<char> buffer, message_rest rest) noexcept {
    DWORD got = 0;
    if (ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != 0) {
        return counted(got);
    }
    switch (GetLastError()) {
        case ERROR_BROKEN_PIPE:
            return 0;
        case ERROR_MORE_DATA:
            return rest == message_rest::stays ? counted(got) : failure();
        default:
            return failure();
    }
}

std::ptrdiff_t read_byte(HANDLE handle, char& byte) noexcept {
    return read_some(handle, {&byte, 1}, message_rest::lost);
}

std::ptrdiff_t peek_pipe(HANDLE pipe, std::span<char> buffer) noexcept {
    for (;;) {
        DWORD got = 0;
        if (PeekNamedPipe(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr,
                          nullptr) == 0) {
            return GetLastError() == ERROR_BROKEN_PIPE ? 0 : failure();
        }
        if (got > 0) {
            return counted(got);
        }
        if (const std::ptrdiff_t error = wait_for_bytes(pipe, buffer); error < 0) {
            return error;
        }
    }
}

}  // namespace windows

// SPDX-License-Identifier: MIT
// The turn that runs of this program take at one pipe or connection, so that no run consumes
// bytes that another looked at.
#pragma once

#include <array>
#include <cstddef>
#include <windows.h>

namespace windows {

enum class shared_input : unsigned char { pipe, stream_socket };

// The mutex's name, as Local\04-date-turn- and 16 hexadecimal digits.
using turn_name = std::array<wchar_t, 48>;

// Names the turn of this process's user at `input`, from what is the same in every process
// that reads it: a pipe's name, or a connection's addresses. 1 once named; 0 where the input
// has nothing that identifies it (Wine's pipes from a Linux parent); minus the error code
// where the user, the pipe's name or the connection cannot be asked.
[[nodiscard]] std::ptrdiff_t name_turn(HANDLE input, shared_input kind, turn_name& name) noexcept;

// A turn held from take() until the object goes. Windows gives a mutex up when its holder dies.
class input_turn {
public:
    input_turn() = default;
    input_turn(const input_turn&) = delete;
    input_turn& operator=(const input_turn&) = delete;
    ~input_turn();

    // Waits for the turn at `input`; 0 once it is held or where the input has no name, or minus
    // the error code. Anything under the turn's name that is not this user's mutex is refused
    // with ERROR_ACCESS_DENIED, before anything is read.
    [[nodiscard]] std::ptrdiff_t take(HANDLE input, shared_input kind) noexcept;

private:
    HANDLE mutex_ = nullptr;  // held
};

}  // namespace windows

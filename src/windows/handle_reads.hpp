// SPDX-License-Identifier: MIT
// Reading a handle that ReadFile reads: a file, a pipe, the console, a character device. Each
// gives the bytes read, 0 at the end of the input, or minus the error code.
// It includes no windows.h, which declares a global `byte` that the reader's shared headers,
// included after it, would shadow: a handle is a pointer, as windows.h declares HANDLE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace windows {

// What a read that ends inside a message leaves of it: a pipe keeps the message's rest, a
// datagram socket drops it.
enum class message_rest : std::uint8_t { stays, lost };

// Reads what is there, up to `buffer`'s size; the end of the input is also a pipe whose writer
// has gone, which Windows gives as a failure. Where the rest of a message would be lost, a read
// that ends inside one is a failure: the input cannot be read whole.
[[nodiscard]] std::ptrdiff_t read_some(void* handle, std::span<char> buffer,
                                       message_rest rest = message_rest::stays) noexcept;

// One byte of an input that cannot be looked at: a pipe that cannot be peeked at, a character
// device that is no console. A byte of a longer message is refused, not taken.
[[nodiscard]] std::ptrdiff_t read_byte(void* handle, char& byte) noexcept;

// A pipe's waiting bytes, up to `buffer`'s size, left in it; waits, consuming nothing, while it
// is empty and its writer is there. Of a pipe read as messages, the peek may give only the first
// message: the next look gives the next one. Minus ERROR_NOT_SUPPORTED where the pipe cannot be
// peeked at (Wine's, from a Linux parent).
[[nodiscard]] std::ptrdiff_t peek_pipe(void* pipe, std::span<char> buffer) noexcept;

}  // namespace windows

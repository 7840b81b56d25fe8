// SPDX-License-Identifier: MIT
// What the reader asks of a socket that a Windows parent hands over: Winsock's own header stays
// in windows_socket.cpp, since it and windows.h must be included in one order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <windows.h>

namespace windows {

enum class socket_kind : std::uint8_t {
    none,     // not a socket: a pipe, or one that Windows cannot tell from a pipe
    stream,   // a byte stream, such as a TCP connection
    message,  // datagrams or records, which a read of one byte would cut
};

// What `handle` is, asked of Winsock; none where Winsock cannot be started either.
[[nodiscard]] socket_kind socket_kind_of(HANDLE handle) noexcept;

// The connection's two addresses, the same in every process that holds a handle to it, written
// to `identity`; their size, or minus the error code of one that is not connected.
[[nodiscard]] std::ptrdiff_t connection_identity(HANDLE stream,
                                                 std::span<std::byte> identity) noexcept;

// One byte received, waiting for it also where the parent made the socket non-blocking; 0 at
// the end of the stream, or minus the error code.
[[nodiscard]] std::ptrdiff_t receive_byte(HANDLE stream, char& byte) noexcept;

}  // namespace windows

// SPDX-License-Identifier: MIT
// What the reader asks of a socket that a Windows parent hands over. Winsock's own header stays
// in socket.cpp, and this one includes no windows.h, which must come after it there: a
// handle is a pointer, as windows.h declares HANDLE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace windows {

enum class socket_kind : std::uint8_t {
    none,      // not a socket: a pipe, or a socket that Windows cannot tell from one
    stream,    // a byte stream (a TCP connection), or a socket whose type cannot be asked
    messages,  // datagrams or records, which a read of one byte would cut
};

// What `handle` is. Under Wine a socket that another process made answers for its address but
// not for its type, which then reads as a stream's.
[[nodiscard]] socket_kind socket_kind_of(void* handle) noexcept;

// What identifies the connection in every process that holds a handle to it, written to
// `identity`: its two addresses, or where the peer cannot be asked (under Wine, of a socket
// that another process made), its own address alone. Their size, or minus the error code.
[[nodiscard]] std::ptrdiff_t connection_identity(void* stream,
                                                 std::span<std::byte> identity) noexcept;

// One byte received, waiting for it also where the parent made the socket non-blocking; 0 at
// the end of the stream, or minus the error code. A datagram, which the byte would cut, is
// refused with ERROR_MORE_DATA and left whole.
[[nodiscard]] std::ptrdiff_t receive_byte(void* stream, char& byte) noexcept;

}  // namespace windows

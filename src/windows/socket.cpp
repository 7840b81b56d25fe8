// SPDX-License-Identifier: MIT
// Sockets are read through Winsock rather than ReadFile: a socket made by socket() is open for
// overlapped use, which ReadFile without an OVERLAPPED does not reliably wait on.
#include "socket.hpp"

#include <cstring>
#include <winsock2.h>

namespace windows {

namespace {

bool winsock_started() noexcept {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET socket_of(void* handle) noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a socket is a handle, taken as a number
    return reinterpret_cast<SOCKET>(handle);
}

std::ptrdiff_t socket_failure() noexcept {
    return -static_cast<std::ptrdiff_t>(WSAGetLastError());
}

// The socket's own address, written to `address`: its size, or minus the error code.
std::ptrdiff_t own_address(SOCKET socket, sockaddr_storage& address) noexcept {
    int size = sizeof(address);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return socket_failure();
    }
    return size;
}

// Waits until a non-blocking socket has something to receive.
std::ptrdiff_t wait_until_readable(SOCKET socket) noexcept {
    fd_set readable{};
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    return select(0, &readable, nullptr, nullptr, nullptr) == SOCKET_ERROR ? socket_failure() : 0;
}

// One byte, received or looked at as `flags` say, waiting for it also where the parent made
// the socket non-blocking: 1, 0 at the end, or minus the error code; ERROR_MORE_DATA for a
// datagram that one byte would cut.
std::ptrdiff_t receive(SOCKET socket, char& byte, int flags) noexcept {
    for (;;) {
        if (const int got = recv(socket, &byte, 1, flags); got >= 0) {
            return got;
        }
        switch (WSAGetLastError()) {
            case WSAEMSGSIZE:
                return -static_cast<std::ptrdiff_t>(ERROR_MORE_DATA);
            case WSAEWOULDBLOCK:
                if (const std::ptrdiff_t error = wait_until_readable(socket); error < 0) {
                    return error;
                }
                break;
            default:
                return socket_failure();
        }
    }
}

}  // namespace

socket_kind socket_kind_of(void* handle) noexcept {
    sockaddr_storage address{};
    if (!winsock_started() || own_address(socket_of(handle), address) < 0) {
        return socket_kind::none;
    }
    int type = 0;
    int size = sizeof(type);
    const bool asked = getsockopt(socket_of(handle), SOL_SOCKET, SO_TYPE,
                                  reinterpret_cast<char*>(&type), &size) == 0;
    return !asked || type == 0 || type == SOCK_STREAM ? socket_kind::stream : socket_kind::messages;
}

std::ptrdiff_t connection_identity(void* stream, std::span<std::byte> identity) noexcept {
    sockaddr_storage addresses[2]{};
    const std::ptrdiff_t own = own_address(socket_of(stream), addresses[0]);
    if (own < 0) {
        return own;
    }
    int peer = sizeof(addresses[1]);
    if (getpeername(socket_of(stream), reinterpret_cast<sockaddr*>(&addresses[1]), &peer) != 0) {
        if (WSAGetLastError() != WSAENOTSOCK) {
            return socket_failure();
        }
        peer = 0;
    }
    const std::size_t size = sizeof(addresses[0]) + static_cast<std::size_t>(peer);
    if (size > identity.size()) {
        return -static_cast<std::ptrdiff_t>(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(identity.data(), addresses, size);
    return static_cast<std::ptrdiff_t>(size);
}

std::ptrdiff_t receive_byte(void* stream, char& byte) noexcept {
    // A look at one byte takes nothing, and of a longer datagram fails: what the read would cut.
    const std::ptrdiff_t looked = receive(socket_of(stream), byte, MSG_PEEK);
    return looked == 1 ? receive(socket_of(stream), byte, 0) : looked;
}

}  // namespace windows

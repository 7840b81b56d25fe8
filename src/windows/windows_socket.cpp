// SPDX-License-Identifier: MIT
// Sockets are read through Winsock rather than ReadFile: a socket made by socket() is open for
// overlapped use, which ReadFile without an OVERLAPPED does not reliably wait on.
#include <winsock2.h>

#include "windows_socket.hpp"

#include <cstring>

namespace windows {

namespace {

// The static is set on the first call and keeps its result, so a failed startup is not tried
// again.
bool winsock_started() noexcept {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET socket_of(HANDLE handle) noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a socket is a handle, taken as a number
    return reinterpret_cast<SOCKET>(handle);
}

// Negated so that one signed result can carry a count or an error: WSAENOTCONN, 10057, comes back
// as -10057.
std::ptrdiff_t socket_failure() noexcept {
    return -static_cast<std::ptrdiff_t>(WSAGetLastError());
}

}  // namespace

socket_kind socket_kind_of(HANDLE handle) noexcept {
    if (!winsock_started()) {
        return socket_kind::none;
    }
    int type = 0;
    int size = sizeof(type);
    // A pipe's handle fails here, which is how it is told from a socket.
    if (getsockopt(socket_of(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                   &size) != 0) {
        return socket_kind::none;
    }
    return type == SOCK_STREAM ? socket_kind::stream : socket_kind::message;
}

// Starts no Winsock itself, so socket_kind_of must have succeeded in this process first; the same
// holds for receive_byte.
std::ptrdiff_t connection_identity(HANDLE stream, std::span<std::byte> identity) noexcept {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    int local_size = sizeof(local);
    int peer_size = sizeof(peer);
    if (getsockname(socket_of(stream), reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
        getpeername(socket_of(stream), reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
        return socket_failure();
    }
    // Both calls cut the sizes to what each address fills: two IPv4 addresses of 16 bytes give 32.
    const auto sizes = static_cast<std::size_t>(local_size) + static_cast<std::size_t>(peer_size);
    if (sizes > identity.size()) {
        return -static_cast<std::ptrdiff_t>(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(identity.data(), &local, static_cast<std::size_t>(local_size));
    std::memcpy(identity.data() + local_size, &peer, static_cast<std::size_t>(peer_size));
    return static_cast<std::ptrdiff_t>(sizes);
}

std::ptrdiff_t receive_byte(HANDLE stream, char& byte) noexcept {
    const SOCKET socket = socket_of(stream);
    for (;;) {
        const int got = recv(socket, &byte, 1, 0);
        if (got >= 0) {
            return got;
        }
        // Only a non-blocking socket with nothing waiting goes on to the select.
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            return socket_failure();
        }
        // Built anew on each pass, because select overwrites the set.
        fd_set readable{};
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        // The null timeout waits without limit. A closed connection counts as readable too, so the
        // next recv returns its 0.
        if (select(0, &readable, nullptr, nullptr, nullptr) == SOCKET_ERROR) {
            return socket_failure();
        }
    }
}

}  // namespace windows

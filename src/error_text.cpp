// SPDX-License-Identifier: MIT
// The texts are the C library's own, so that messages read the same with or without it.
#include "error_text.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace {

// Turns an error number into its message by a linear search of a table fixed at compile time, with
// no call into the C library and no state that changes. The order of the entries carries no
// meaning, but the array's size must follow their count: too small fails to compile, too large
// adds pairs of 0 and empty text.
constexpr std::array<std::pair<int, std::string_view>, 40> texts{{
    {EPERM, "Operation not permitted"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EFAULT, "Bad address"},
    {ENODEV, "No such device"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {ESPIPE, "Illegal seek"},
    {EROFS, "Read-only file system"},
    {EPIPE, "Broken pipe"},
    {ENOLINK, "Link has been severed"},
    {EOVERFLOW, "Value too large for defined data type"},
    {ENOTSOCK, "Socket operation on non-socket"},
    {EDESTADDRREQ, "Destination address required"},
    {EOPNOTSUPP, "Operation not supported"},
    {ENETDOWN, "Network is down"},
    {ENETUNREACH, "Network is unreachable"},
    {ENETRESET, "Network dropped connection on reset"},
    {ECONNABORTED, "Software caused connection abort"},
    {ECONNRESET, "Connection reset by peer"},
    {ENOBUFS, "No buffer space available"},
    {ENOTCONN, "Transport endpoint is not connected"},
    {ESHUTDOWN, "Cannot send after transport endpoint shutdown"},
    {ETIMEDOUT, "Connection timed out"},
    {ECONNREFUSED, "Connection refused"},
    {EHOSTDOWN, "Host is down"},
    {EHOSTUNREACH, "No route to host"},
    {ESTALE, "Stale file handle"},
    {EREMOTEIO, "Remote I/O error"},
    {EDQUOT, "Disk quota exceeded"},
    {ENOMEDIUM, "No medium found"},
}};

}  // namespace

// Expects the positive number, as errno holds it: EPIPE gives "Broken pipe", while -EPIPE matches
// no entry.
std::string_view error_text(int error) noexcept {
    // The first match wins, so a second entry for the same number would never be reached.
    const auto* found = std::find_if(texts.begin(), texts.end(),
                                     [error](const auto& entry) { return entry.first == error; });
    // Zero and unlisted numbers give an empty view, which callers can test for. A found text views
    // a string literal, so it stays valid for the whole run.
    return found == texts.end() ? std::string_view{} : found->second;
}

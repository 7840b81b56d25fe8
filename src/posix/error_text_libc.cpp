// SPDX-License-Identifier: MIT
// Where the C library is linked, its texts are the program's, so that each system's messages
// read as its own programs' do.
#include "platform.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <type_traits>

namespace {

using text_room = std::array<char, 512>;

// GNU's strerror_r returns its text, which may lie elsewhere than the room; POSIX's writes it
// into the room and returns 0, or an error number: EINVAL for an unknown number, whose text
// some systems write all the same.
template <typename strerror_r_result>
std::string_view written_text(strerror_r_result result, const text_room& room) noexcept {
    if constexpr (std::is_same_v<strerror_r_result, int>) {
        return result == 0 || result == EINVAL ? room.data() : std::string_view{};
    } else {
        return result;
    }
}

#if defined(ELAST)
// macOS's and the BSDs' C libraries have a text for each number from 1 to ELAST: so each
// number that POSIX.1-2008 defines must lie there.
// clang-format off
constexpr auto posix_error_numbers = std::to_array({
    E2BIG, EACCES, EADDRINUSE, EADDRNOTAVAIL, EAFNOSUPPORT, EAGAIN, EALREADY, EBADF, EBADMSG, EBUSY,
    ECANCELED, ECHILD, ECONNABORTED, ECONNREFUSED, ECONNRESET, EDEADLK, EDESTADDRREQ, EDOM, EDQUOT,
    EEXIST, EFAULT, EFBIG, EHOSTUNREACH, EIDRM, EILSEQ, EINPROGRESS, EINTR, EINVAL, EIO, EISCONN,
    EISDIR, ELOOP, EMFILE, EMLINK, EMSGSIZE, EMULTIHOP, ENAMETOOLONG, ENETDOWN, ENETRESET,
    ENETUNREACH, ENFILE, ENOBUFS, ENODATA, ENODEV, ENOENT, ENOEXEC, ENOLCK, ENOLINK, ENOMEM, ENOMSG,
    ENOPROTOOPT, ENOSPC, ENOSR, ENOSTR, ENOSYS, ENOTCONN, ENOTDIR, ENOTEMPTY, ENOTRECOVERABLE,
    ENOTSOCK, ENOTSUP, ENOTTY, ENXIO, EOPNOTSUPP, EOVERFLOW, EOWNERDEAD, EPERM, EPIPE, EPROTO,
    EPROTONOSUPPORT, EPROTOTYPE, ERANGE, EROFS, ESPIPE, ESRCH, ESTALE, ETIME, ETIMEDOUT, ETXTBSY,
    EWOULDBLOCK, EXDEV});
// clang-format on
static_assert(std::all_of(posix_error_numbers.begin(), posix_error_numbers.end(),
                          [](int error) { return error >= 1 && error <= ELAST; }),
              "a number that POSIX.1-2008 defines has no text in the C library");
#endif

}  // namespace

std::string_view error_text(int error) noexcept {
    // The last text stays until the next call, as the seam allows; whatever is written, the room
    // holds one text, ended.
    static text_room room;
    room.front() = '\0';
    room.back() = '\0';
    return written_text(::strerror_r(error, room.data(), room.size() - 1), room);
}

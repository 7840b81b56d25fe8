// SPDX-License-Identifier: MIT
// For the program without the C library: Linux's C library's texts, compiled in, so that
// messages read the same with or without it, packed as one text with offsets (packed_texts.hpp).
#include "packed_texts.hpp"
#include "platform.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace {

// Turns an error number into its message by a lookup with no C library call. The rows of this
// table are the one list to maintain: at compile time they are scanned for their highest number,
// spread into an array indexed by number, and packed into one constant. At run time `error_text`
// only checks its argument against that highest number and indexes the packed constant, so it
// writes no shared state and calls need no order.
consteval auto texts_by_number() {
    // `std::to_array` takes the count from the rows, so adding one needs no other edit. Rows may
    // stand in any order, since each is placed by its number. The numbers come from the `<cerrno>`
    // macros because some differ between Linux architectures. A name that is only an alias there,
    // such as EWOULDBLOCK for EAGAIN, needs no row of its own.
    return std::to_array<std::pair<int, std::string_view>>({
        {EPERM, "Operation not permitted"},
        {ENOENT, "No such file or directory"},
        {ESRCH, "No such process"},
        {EINTR, "Interrupted system call"},
        {EIO, "Input/output error"},
        {ENXIO, "No such device or address"},
        {E2BIG, "Argument list too long"},
        {ENOEXEC, "Exec format error"},
        {EBADF, "Bad file descriptor"},
        {ECHILD, "No child processes"},
        {EAGAIN, "Resource temporarily unavailable"},
        {ENOMEM, "Cannot allocate memory"},
        {EACCES, "Permission denied"},
        {EFAULT, "Bad address"},
        {EBUSY, "Device or resource busy"},
        {EEXIST, "File exists"},
        {EXDEV, "Invalid cross-device link"},
        {ENODEV, "No such device"},
        {ENOTDIR, "Not a directory"},
        {EISDIR, "Is a directory"},
        {EINVAL, "Invalid argument"},
        {ENFILE, "Too many open files in system"},
        {EMFILE, "Too many open files"},
        {ENOTTY, "Inappropriate ioctl for device"},
        {ETXTBSY, "Text file busy"},
        {EFBIG, "File too large"},
        {ENOSPC, "No space left on device"},
        {ESPIPE, "Illegal seek"},
        {EROFS, "Read-only file system"},
        {EMLINK, "Too many links"},
        {EPIPE, "Broken pipe"},
        {EDOM, "Numerical argument out of domain"},
        {ERANGE, "Numerical result out of range"},
        {EDEADLK, "Resource deadlock avoided"},
        {ENAMETOOLONG, "File name too long"},
        {ENOLCK, "No locks available"},
        {ENOSYS, "Function not implemented"},
        {ENOTEMPTY, "Directory not empty"},
        {ELOOP, "Too many levels of symbolic links"},
        {ENOMSG, "No message of desired type"},
        {EIDRM, "Identifier removed"},
        {ENOLINK, "Link has been severed"},
        {EPROTO, "Protocol error"},
        {EMULTIHOP, "Multihop attempted"},
        {EBADMSG, "Bad message"},
        {EOVERFLOW, "Value too large for defined data type"},
        {EILSEQ, "Invalid or incomplete multibyte or wide character"},
        {ENOTSOCK, "Socket operation on non-socket"},
        {EDESTADDRREQ, "Destination address required"},
        {EMSGSIZE, "Message too long"},
        {EPROTOTYPE, "Protocol wrong type for socket"},
        {ENOPROTOOPT, "Protocol not available"},
        {EPROTONOSUPPORT, "Protocol not supported"},
        {EOPNOTSUPP, "Operation not supported"},
        {EAFNOSUPPORT, "Address family not supported by protocol"},
        {EADDRINUSE, "Address already in use"},
        {EADDRNOTAVAIL, "Cannot assign requested address"},
        {ENETDOWN, "Network is down"},
        {ENETUNREACH, "Network is unreachable"},
        {ENETRESET, "Network dropped connection on reset"},
        {ECONNABORTED, "Software caused connection abort"},
        {ECONNRESET, "Connection reset by peer"},
        {ENOBUFS, "No buffer space available"},
        {EISCONN, "Transport endpoint is already connected"},
        {ENOTCONN, "Transport endpoint is not connected"},
        {ETIMEDOUT, "Connection timed out"},
        {ECONNREFUSED, "Connection refused"},
        {EHOSTUNREACH, "No route to host"},
        {EALREADY, "Operation already in progress"},
        {EINPROGRESS, "Operation now in progress"},
        {ESTALE, "Stale file handle"},
        {EDQUOT, "Disk quota exceeded"},
        {ECANCELED, "Operation canceled"},
        {EOWNERDEAD, "Owner died"},
        {ENOTRECOVERABLE, "State not recoverable"},
        // The numbers that only Linux defines.
        {ENOTBLK, "Block device required"},
        {ECHRNG, "Channel number out of range"},
        {EL2NSYNC, "Level 2 not synchronized"},
        {EL3HLT, "Level 3 halted"},
        {EL3RST, "Level 3 reset"},
        {ELNRNG, "Link number out of range"},
        {EUNATCH, "Protocol driver not attached"},
        {ENOCSI, "No CSI structure available"},
        {EL2HLT, "Level 2 halted"},
        {EBADE, "Invalid exchange"},
        {EBADR, "Invalid request descriptor"},
        {EXFULL, "Exchange full"},
        {ENOANO, "No anode"},
        {EBADRQC, "Invalid request code"},
        {EBADSLT, "Invalid slot"},
        {EBFONT, "Bad font file format"},
        {ENOSTR, "Device not a stream"},
        {ENODATA, "No data available"},
        {ETIME, "Timer expired"},
        {ENOSR, "Out of streams resources"},
        {ENONET, "Machine is not on the network"},
        {ENOPKG, "Package not installed"},
        {EREMOTE, "Object is remote"},
        {EADV, "Advertise error"},
        {ESRMNT, "Srmount error"},
        {ECOMM, "Communication error on send"},
        {EDOTDOT, "RFS specific error"},
        {ENOTUNIQ, "Name not unique on network"},
        {EBADFD, "File descriptor in bad state"},
        {EREMCHG, "Remote address changed"},
        {ELIBACC, "Can not access a needed shared library"},
        {ELIBBAD, "Accessing a corrupted shared library"},
        {ELIBSCN, ".lib section in a.out corrupted"},
        {ELIBMAX, "Attempting to link in too many shared libraries"},
        {ELIBEXEC, "Cannot exec a shared library directly"},
        {ERESTART, "Interrupted system call should be restarted"},
        {ESTRPIPE, "Streams pipe error"},
        {EUSERS, "Too many users"},
        {ESOCKTNOSUPPORT, "Socket type not supported"},
        {EPFNOSUPPORT, "Protocol family not supported"},
        {ESHUTDOWN, "Cannot send after transport endpoint shutdown"},
        {ETOOMANYREFS, "Too many references: cannot splice"},
        {EHOSTDOWN, "Host is down"},
        {EUCLEAN, "Structure needs cleaning"},
        {ENOTNAM, "Not a XENIX named type file"},
        {ENAVAIL, "No XENIX semaphores available"},
        {EISNAM, "Is a named type file"},
        {EREMOTEIO, "Remote I/O error"},
        {ENOMEDIUM, "No medium found"},
        {EMEDIUMTYPE, "Wrong medium type"},
        {ENOKEY, "Required key not available"},
        {EKEYEXPIRED, "Key has expired"},
        {EKEYREVOKED, "Key has been revoked"},
        {EKEYREJECTED, "Key was rejected by service"},
        {ERFKILL, "Operation not possible due to RF-kill"},
        {EHWPOISON, "Memory page has hardware error"},
    });
}

consteval int highest_known_number() {
    // Starting from 0 keeps the result a valid index even for an empty table, so the array sized
    // from it has at least the slot for 0.
    int highest = 0;
    // The array returned by the call lives until the loop ends, since the range-for holds on to
    // it.
    for (const auto& [number, text] : texts_by_number()) {
        highest = std::max(highest, number);
    }
    return highest;
}
// It has to be a compile-time constant, because it sizes the array below as well as bounding the
// lookup. Where EHWPOISON is 133 and the highest, the array has 134 slots, 0 to 133.
constexpr int highest_known = highest_known_number();

// The texts in the order of their numbers; an unlisted number has an empty one.
consteval std::array<std::string_view, highest_known + 1> texts_in_number_order() {
    // The braces make each slot an empty view first, so the gaps between listed numbers, and 0,
    // need no rows.
    std::array<std::string_view, highest_known + 1> by_number{};
    for (const auto& [number, text] : texts_by_number()) {
        // If two rows had the same number, the later would silently replace the earlier. `at`
        // checks the index during compilation: a number outside the array would throw, which a
        // constant expression may not do, so the build would stop. The views stay valid after the
        // table is gone, as they point to string literals.
        by_number.at(static_cast<std::size_t>(number)) = text;
    }
    return by_number;
}
// The size must be a template argument, as a function's parameter is not a constant inside it,
// even at compile time. So the ordered texts are made twice, once to measure and once to pack, at
// no cost when the program runs.
constexpr auto packed = pack<packed_size(texts_in_number_order())>(texts_in_number_order());

}  // namespace

std::string_view error_text(int error) noexcept {
    // The check must come before the cast below, which would turn -1 into a huge index. Numbers
    // are expected positive: the `sys` calls return theirs negated, so -ENOENT passed as it is
    // gets an empty text, not ENOENT's.
    if (error < 0 || error > highest_known) {
        return {};
    }
    // ENOENT, 2, gives "No such file or directory". A number within the range but without a row, 0
    // among them, gives an empty text just as one outside it does, so a caller can treat both
    // alike.
    return packed[static_cast<std::size_t>(error)];
}

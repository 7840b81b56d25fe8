// Input is read in large pieces and what the date did not need is given back where the kind of
// input allows it.
#include "date_input.hpp"

#include <array>
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr std::size_t piece_size = 64 * 1024;

ssize_t read_piece(int fd, std::array<char, piece_size>& buffer) noexcept {
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

}  // namespace

date_reading read_date(int fd) noexcept {
    const bool seekable = ::lseek(fd, 0, SEEK_CUR) != -1;
    const bool terminal = ::isatty(fd) == 1;
    date_scanner scanner;
    bool ended_line = false;
    std::array<char, piece_size> buffer;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled by read
    while (!scanner.settled()) {
        const ssize_t got = read_piece(fd, buffer);
        if (got < 0) {
            return {scan_outcome::mismatch, {}, errno, false};
        }
        if (got == 0) {
            scanner.end_of_input();
            break;
        }
        const auto size = static_cast<std::size_t>(got);
        const std::size_t taken = scanner.feed({buffer.data(), size});
        ended_line = terminal && buffer[size - 1] == '\n';
        if (seekable && taken < size) {
            ::lseek(fd, -static_cast<off_t>(size - taken), SEEK_CUR);
        }
    }
    return {scanner.outcome(), scanner.date(), 0, ended_line};
}

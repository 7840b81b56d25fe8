// SPDX-License-Identifier: MIT
// Writes that the system accepts only in part are carried on until all is written.
#include "output_stream.hpp"
#include "retrying.hpp"
#include "system/system.hpp"

#include <cerrno>
#include <poll.h>

int output_stream::flush() noexcept {
    std::string_view pending(buffer_.data(), used_);
    used_ = 0;
    while (!pending.empty() && error_ == 0) {
        const ssize_t written =
            retrying(fd_, POLLOUT, [&] { return sys::write(fd_, pending.data(), pending.size()); });
        if (written < 0) {
            error_ = static_cast<int>(-written);
        } else if (written == 0) {
            error_ = ENOSPC;  // writing nothing, it would write nothing again: the device is full
        } else {
            pending.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    return error_;
}

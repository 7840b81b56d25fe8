// SPDX-License-Identifier: MIT
// Output on Windows is written as the C runtime's text mode writes it: each line feed as
// "\r\n", so that the prompt, the answer and the messages read as Windows programs write text.
#include "handles.hpp"
#include "output_stream.hpp"

#include <algorithm>
#include <string_view>

namespace {

// Writes all of `bytes`, which the console and a pipe may take in parts; 0, or minus the error
// code. A write that takes nothing would take nothing again: the disk is full.
std::ptrdiff_t write_all(HANDLE handle, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
            0) {
            return windows::failure();
        }
        if (written == 0) {
            return -static_cast<std::ptrdiff_t>(ERROR_DISK_FULL);
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

// Writes `text` line by line, each line feed as "\r\n"; 0, or minus the error code.
std::ptrdiff_t write_text(HANDLE handle, std::string_view text) noexcept {
    while (!text.empty()) {
        const std::size_t line = std::min(text.find('\n'), text.size());
        if (const std::ptrdiff_t error = write_all(handle, text.substr(0, line)); error < 0) {
            return error;
        }
        text.remove_prefix(line);
        if (!text.empty()) {
            if (const std::ptrdiff_t error = write_all(handle, "\r\n"); error < 0) {
                return error;
            }
            text.remove_prefix(1);
        }
    }
    return 0;
}

}  // namespace

int output_stream::flush() noexcept {
    const std::string_view pending(buffer_.data(), used_);
    used_ = 0;
    if (error_ == 0) {
        if (const std::ptrdiff_t error = write_text(windows::handle_of(fd_), pending); error < 0) {
            error_ = static_cast<int>(-error);
        }
    }
    return error_;
}

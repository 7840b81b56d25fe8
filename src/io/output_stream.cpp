// SPDX-License-Identifier: MIT
// Text and numbers gathered as printf would write them; each system writes them out its own way
// (output_flush.cpp through the system calls).
#include "output_stream.hpp"

#include <algorithm>

void output_stream::put(std::string_view text) noexcept {
    while (!text.empty()) {
        if (used_ == buffer_.size()) {
            (void)flush();  // an error stays in error_ for the caller's flush
        }
        const std::size_t fits = std::min(text.size(), buffer_.size() - used_);
        std::copy_n(text.begin(), fits, buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
        used_ += fits;
        text.remove_prefix(fits);
    }
}

void output_stream::put_number(std::int32_t value, int digits) noexcept {
    constexpr int most_digits = 10;  // of any 32-bit value
    digits = std::clamp(digits, 0, most_digits);
    // The magnitude in 64 bits, so that the most negative value has one too.
    std::int64_t magnitude = value;
    const bool negative = magnitude < 0;
    if (negative) {
        magnitude = -magnitude;
    }
    std::array<char, 16> text{};
    auto* first = text.end();
    for (int written = 0; magnitude > 0 || written < digits; ++written) {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (negative) {
        *--first = '-';
    }
    put({first, text.end()});
}

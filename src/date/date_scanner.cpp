// SPDX-License-Identifier: MIT
// A byte-at-a-time matcher, so that the reader can stop exactly where the C library would; only
// the long runs that cannot change its step are measured many bytes at a time.
#include "date_scanner.hpp"

#include "byte_runs.hpp"

namespace {

constexpr std::uint64_t largest_magnitude = 2147483648U;  // of -2147483648

constexpr bool is_space(unsigned char byte) noexcept {
    return is_of(byte_kind::space, byte);
}

constexpr bool is_digit(unsigned char byte) noexcept {
    return is_of(byte_kind::digit, byte);
}

}  // namespace

std::size_t date_scanner::feed(std::string_view bytes) noexcept {
    std::size_t taken = 0;
    while (!settled() && taken < bytes.size()) {
        taken = sweep(bytes, taken);
        if (taken == bytes.size() || !take(static_cast<unsigned char>(bytes[taken]))) {
            break;
        }
        ++taken;
    }
    return taken;
}

std::size_t date_scanner::sweep(std::string_view bytes, std::size_t at) noexcept {
    // Only runs of white space or digits can make an input long; each is measured many bytes at
    // a time, and the byte that ends it goes through take() as any other.
    const auto past_run = [&](byte_kind kind) {
        return at + run_length(kind, {bytes.data() + at, bytes.size() - at});
    };
    if (step_ == step::before_number || step_ == step::before_slash) {
        return past_run(byte_kind::space);
    }
    if (step_ != step::in_digits) {
        return at;
    }
    if (magnitude_ == 0) {  // leading zeros leave the number at zero
        at = past_run(byte_kind::zero);
    }
    while (at < bytes.size() && is_digit(static_cast<unsigned char>(bytes[at])) &&
           magnitude_ <= largest_magnitude) {
        add_digit(static_cast<unsigned char>(bytes[at]));
        ++at;
    }
    // Past the largest magnitude, more digits cannot change what the number is.
    if (magnitude_ > largest_magnitude) {
        at = past_run(byte_kind::digit);
    }
    return at;
}

bool date_scanner::take(unsigned char byte) noexcept {
    switch (step_) {
        case step::before_number:
            if (is_space(byte)) {
                return true;
            }
            if (byte == '+' || byte == '-') {
                negative_ = byte == '-';
                step_ = step::after_sign;
                return true;
            }
            if (is_digit(byte)) {
                start_digits(byte);
                return true;
            }
            break;
        case step::after_sign:
            if (is_digit(byte)) {
                start_digits(byte);
                return true;
            }
            break;
        case step::in_digits:
            if (is_digit(byte)) {
                add_digit(byte);
                return true;
            }
            end_number();
            // The byte that ended the number may be the white space or slash that follows it.
            return !settled() && take(byte);
        case step::before_slash:
            if (is_space(byte)) {
                return true;
            }
            if (byte == '/') {
                step_ = step::before_number;
                return true;
            }
            break;
    }
    outcome_ = scan_outcome::mismatch;
    return false;
}

void date_scanner::start_digits(unsigned char digit) noexcept {
    magnitude_ = 0;
    step_ = step::in_digits;
    add_digit(digit);
}

void date_scanner::add_digit(unsigned char digit) noexcept {
    if (magnitude_ <= largest_magnitude) {  // past it, the number is refused anyway
        magnitude_ = magnitude_ * 10U + static_cast<unsigned>(digit - '0');
    }
}

void date_scanner::end_number() noexcept {
    const std::uint64_t limit = negative_ ? largest_magnitude : largest_magnitude - 1U;
    if (magnitude_ > limit) {
        outcome_ = scan_outcome::out_of_range;
        return;
    }
    // Negate in 64 bits: the magnitude of -2147483648 has no positive 32-bit twin.
    const auto value = static_cast<std::int64_t>(magnitude_);
    const auto number = static_cast<std::int32_t>(negative_ ? -value : value);
    switch (stored_++) {
        case 0:
            date_.month = number;
            break;
        case 1:
            date_.day = number;
            break;
        default:
            date_.year = number;
            outcome_ = scan_outcome::complete;
            return;
    }
    negative_ = false;
    step_ = step::before_slash;
}

void date_scanner::end_of_input() noexcept {
    if (step_ == step::in_digits && !settled()) {
        end_number();
    }
    if (!settled()) {
        outcome_ = scan_outcome::mismatch;
    }
}

scanned_date scan_date(std::string_view input) noexcept {
    date_scanner scanner;
    const std::size_t taken = scanner.feed(input);
    scanner.end_of_input();
    return {scanner.outcome(), scanner.stored(), scanner.date(), taken};
}

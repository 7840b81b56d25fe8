// SPDX-License-Identifier: MIT
// Which bytes end a line at a terminal, from the settings that every POSIX system layer reads.
#pragma once

#include "system/system.hpp"

namespace sys {

// A canonical terminal hands over a line when it reads a line feed, its end-of-line character
// or, with extensions on, its second one, each unless disabled. A raw terminal has no
// lines of its own: Enter arrives as a carriage return unless the terminal translates it.
// `disabled` is the system's value for a character switched off (0 on Linux, 0xff elsewhere).
constexpr line_ends line_ends_of(bool canonical, bool extended, unsigned char eol,
                                 unsigned char eol2, unsigned char disabled) noexcept {
    if (!canonical) {
        return {'\n', '\r', '\n'};
    }
    const auto enabled = [disabled](unsigned char byte) {
        return byte == disabled ? '\n' : static_cast<char>(byte);
    };
    return {'\n', enabled(eol), extended ? enabled(eol2) : '\n'};
}

}  // namespace sys

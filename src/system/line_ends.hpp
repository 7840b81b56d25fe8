// SPDX-License-Identifier: MIT
// Which bytes end a line at a terminal, from the settings that every system layer on Linux reads.
#pragma once

#include "system/system.hpp"

namespace sys {

// A canonical terminal hands over a line when it reads a line feed, its end-of-line character
// or, with extensions on, its second one; a disabled character is 0. A raw terminal has no
// lines of its own: Enter arrives as a carriage return unless the terminal translates it.
constexpr line_ends line_ends_of(bool canonical, bool extended, unsigned char eol,
                                 unsigned char eol2) noexcept {
    if (!canonical) {
        return {'\n', '\r', '\n'};
    }
    const auto enabled = [](unsigned char byte) {
        return byte == 0 ? '\n' : static_cast<char>(byte);
    };
    return {'\n', enabled(eol), extended ? enabled(eol2) : '\n'};
}

}  // namespace sys

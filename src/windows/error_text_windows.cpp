// SPDX-License-Identifier: MIT
// Windows composes its texts for error codes on demand, in the user's language; the line break
// and full stop that end each are left out, as the program's messages end without them.
#include "platform.hpp"

#include <array>
#include <windows.h>

std::string_view error_text(int error) noexcept {
    if (error <= 0) {
        return {};
    }
    // Room for the longest text, which outlives the call: it is kept until the next one.
    static std::array<char, 512> room;
    DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), 0, room.data(),
                                static_cast<DWORD>(room.size()), nullptr);
    while (size > 0 && (room[size - 1] == '\n' || room[size - 1] == '\r' || room[size - 1] == ' ' ||
                        room[size - 1] == '.')) {
        --size;
    }
    return {room.data(), size};
}

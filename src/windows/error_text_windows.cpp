// SPDX-License-Identifier: MIT
// Windows composes its texts for error codes on demand, in the user's language; the line break
// and full stop that end each are left out, as the program's messages end without them.
#include "error_text.hpp"

#include <windows.h>

std::string_view error_text(int error, error_text_room& room) noexcept {
    if (error <= 0) {
        return {};
    }
    DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), 0, room.data(),
                                static_cast<DWORD>(room.size()), nullptr);
    while (size > 0 && (room[size - 1] == '\n' || room[size - 1] == '\r' || room[size - 1] == ' ' ||
                        room[size - 1] == '.')) {
        --size;
    }
    return {room.data(), size};
}

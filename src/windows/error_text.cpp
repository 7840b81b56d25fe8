// SPDX-License-Identifier: MIT
// Windows composes its texts for error codes on demand, in the user's language; the line break
// and full stop that end each are left out, as the program's messages end without them. The
// texts go to standard error: to the console in its own code page, which is not the ANSI code
// page that FormatMessageA writes (an OEM one, 850 for German, by default), elsewhere as before.
#include "handles.hpp"
#include "platform.hpp"

#include <array>
#include <span>

namespace {

// The size of `text` without the line break, blanks and full stop that end it.
template <typename Character>
DWORD trimmed(std::span<const Character> text) noexcept {
    std::size_t size = text.size();
    while (size > 0 && (text[size - 1] == '\n' || text[size - 1] == '\r' || text[size - 1] == ' ' ||
                        text[size - 1] == '.')) {
        --size;
    }
    return static_cast<DWORD>(size);
}

constexpr DWORD from_system = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// The text in the console's code page, asked for in UTF-16 and converted; its size in `room`.
DWORD console_text(int error, std::span<char> room) noexcept {
    std::array<wchar_t, 512> wide{};
    const DWORD size = FormatMessageW(from_system, nullptr, static_cast<DWORD>(error), 0,
                                      wide.data(), static_cast<DWORD>(wide.size()), nullptr);
    const DWORD kept = trimmed(std::span<const wchar_t>(wide.data(), size));
    if (kept == 0) {
        return 0;
    }
    const int converted =
        WideCharToMultiByte(GetConsoleOutputCP(), 0, wide.data(), static_cast<int>(kept),
                            room.data(), static_cast<int>(room.size()), nullptr, nullptr);
    return static_cast<DWORD>(converted > 0 ? converted : 0);
}

}  // namespace

std::string_view error_text(int error) noexcept {
    if (error <= 0) {
        return {};
    }
    // Room for the longest text, in up to three bytes a character (UTF-8), which outlives the
    // call: it is kept until the next one.
    static std::array<char, 1536> room;
    if (windows::is_console(windows::handle_of(standard_error))) {
        return {room.data(), console_text(error, room)};
    }
    const DWORD size = FormatMessageA(from_system, nullptr, static_cast<DWORD>(error), 0,
                                      room.data(), static_cast<DWORD>(room.size()), nullptr);
    return {room.data(), trimmed(std::span<const char>(room.data(), size))};
}

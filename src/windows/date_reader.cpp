// SPDX-License-Identifier: MIT
// The reader on Windows. Input is looked at by the means its kind offers, and whatever the date
// did not need is left in place: a file's position is set back, a pipe is peeked at and only the
// bytes the scanner took are read, and the console and anything else are read one byte at a
// time (at the console to the end of the date's line, so that the lines after it stay).
#include "date_reader.hpp"

#include "console_reads.hpp"
#include "date_reader_loop.hpp"
#include "handle_reads.hpp"
#include "handles.hpp"
#include "input_turn.hpp"
#include "socket.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace {

enum class input_kind : std::uint8_t {
    file,            // given back by setting the position back
    console,         // one byte at a time; the rest of the date's line goes
    pipe,            // peeked at, and consumed as far as the date goes
    stream_socket,   // received one byte at a time, so at most one byte too many
    byte_at_a_time,  // anything else: consumed as read, so at most one byte too many
};

struct input_source {
    HANDLE handle;
    input_kind kind;
    windows::console_input console{};  // how the console hands the typing over
};

// The kind of a pipe to GetFileType, which a socket is too.
input_kind kind_of_pipe(HANDLE handle) noexcept {
    switch (windows::socket_kind_of(handle)) {
        case windows::socket_kind::none:
            return input_kind::pipe;
        case windows::socket_kind::stream:
            return input_kind::stream_socket;
        case windows::socket_kind::messages:
            break;
    }
    return input_kind::byte_at_a_time;
}

// The kind of input; minus the error code where the handle is none, or where it is a socket of
// messages, which a read of one byte would cut: refused before anything is read.
std::ptrdiff_t open_source(HANDLE handle, input_source& source) noexcept {
    source.handle = handle;
    source.kind = input_kind::byte_at_a_time;
    SetLastError(NO_ERROR);
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            source.kind = input_kind::file;
            return 0;
        case FILE_TYPE_PIPE:
            source.kind = kind_of_pipe(handle);
            return source.kind == input_kind::byte_at_a_time
                       ? -static_cast<std::ptrdiff_t>(ERROR_MORE_DATA)
                       : 0;
        case FILE_TYPE_CHAR:
            if (windows::open_console(handle, source.console)) {
                source.kind = input_kind::console;
            }
            return 0;
        default:
            return GetLastError() == NO_ERROR ? 0 : windows::failure();
    }
}

// The input's next bytes at the front of `buffer`, consumed only where they cannot be given
// back.
std::ptrdiff_t look_at(input_source& source, std::span<char> buffer) noexcept {
    switch (source.kind) {
        case input_kind::file:
            return windows::read_some(source.handle, buffer);
        case input_kind::pipe:
            if (const std::ptrdiff_t got =
                    windows::peek_pipe(source.handle, buffer.first(look_size));
                got != -static_cast<std::ptrdiff_t>(ERROR_NOT_SUPPORTED)) {
                return got;
            }
            source.kind = input_kind::byte_at_a_time;  // no peeking at this pipe
            return windows::read_byte(source.handle, buffer.front());
        case input_kind::console:
            return windows::read_console(source.handle, source.console, buffer.front());
        case input_kind::stream_socket:
            return windows::receive_byte(source.handle, buffer.front());
        case input_kind::byte_at_a_time:
            return windows::read_byte(source.handle, buffer.front());
    }
    return 0;
}

// Each look's bytes are consumed before the next (consumes_each_look), so none are held.
read_step look(input_source& source, std::span<char> buffer, std::size_t /*held*/) noexcept {
    return step_of(look_at(source, buffer));
}

bool consumes_each_look(const input_source& /*source*/) noexcept {
    return true;
}

// Consumes, of the bytes looked at, those that the scanner took; none where reading stops there.
read_step consume(const input_source& source, std::span<const char> looked,
                  std::size_t taken) noexcept {
    switch (source.kind) {
        case input_kind::file:
            if (taken < looked.size()) {
                LARGE_INTEGER back{};
                back.QuadPart = -static_cast<LONGLONG>(looked.size() - taken);
                if (SetFilePointerEx(source.handle, back, nullptr, FILE_CURRENT) == 0) {
                    return stopping(read_outcome::seek_error, static_cast<int>(GetLastError()));
                }
            }
            return gave(taken);
        case input_kind::pipe: {
            // The bytes were peeked at: reading them must give the same bytes, or another reader
            // of the pipe consumed them first. A pipe read as messages gives at most the rest of
            // one message a read. Not on the stack, as the look's buffer. A pipe is looked at
            // look_size bytes at most, so the scanner takes no more than fit.
            static std::array<char, look_size> bytes;
            const std::span<char> into = std::span(bytes).first(taken);
            const auto read = [&](std::span<char> part) {
                return step_of(windows::read_some(source.handle, part));
            };
            return check_consumed(read_fully_by(into, read), into, looked.first(taken));
        }
        case input_kind::console:
        case input_kind::stream_socket:
        case input_kind::byte_at_a_time:
            return gave(taken);  // consumed as they were read
    }
    return gave(0);
}

bool is_typed(const input_source& source) noexcept {
    return source.kind == input_kind::console;
}

bool is_line_end(const input_source& source, char byte) noexcept {
    return windows::ends_typed_line(source.console, byte);
}

// As text mode gives the typing, where a terminal elsewhere hands over its bytes as they are.
std::optional<char> typed_byte(input_source& source) noexcept {
    if (char typed = 0; windows::read_console(source.handle, source.console, typed) == 1) {
        return typed;
    }
    return std::nullopt;
}

// Runs of this program that read one pipe or connection take turns, each from its first look
// until it has consumed its date.
std::ptrdiff_t take_turn(const input_source& source, windows::input_turn& turn) noexcept {
    switch (source.kind) {
        case input_kind::pipe:
            return turn.take(source.handle, windows::shared_input::pipe);
        case input_kind::stream_socket:
            return turn.take(source.handle, windows::shared_input::stream_socket);
        case input_kind::file:
        case input_kind::console:
        case input_kind::byte_at_a_time:
            break;
    }
    return 0;
}

}  // namespace

read_result read_date(int fd) noexcept {
    const auto refused = [](std::ptrdiff_t error) {
        return read_result{
            read_outcome::read_error, {}, static_cast<int>(-error), typed_line::no_terminal};
    };
    input_source source{};
    if (const std::ptrdiff_t error = open_source(windows::handle_of(fd), source); error < 0) {
        return refused(error);
    }
    windows::input_turn turn;
    if (const std::ptrdiff_t error = take_turn(source, turn); error < 0) {
        return refused(error);
    }
    // Not on the stack, which a large frame would make the system probe page by page.
    static std::array<char, file_look_size> buffer;
    return read_through(source, std::span(buffer));
}

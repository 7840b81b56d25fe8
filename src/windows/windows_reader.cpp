// SPDX-License-Identifier: MIT
// The reader on Windows. Input is looked at by the means its kind offers, and whatever the date
// did not need is left in place: a file's position is set back, a pipe is peeked at and only the
// bytes the scanner took are read, and the console and anything else are read one byte at a
// time (at the console to the end of the date's line, so that the lines after it stay).
#include "date_reader.hpp"
#include "date_reader_loop.hpp"
#include "windows_handles.hpp"
#include "windows_socket.hpp"
#include "windows_turn.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace {

constexpr char ctrl_z = '\x1a';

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
    bool edits_lines = true;  // a console with ENABLE_LINE_INPUT, which Enter gives as "\r\n"
    bool ended = false;       // Ctrl-Z was typed at the console
};

// A count of bytes, which is at most a buffer's size and so fits a 32-bit ptrdiff_t too.
std::ptrdiff_t counted(DWORD bytes) noexcept {
    return static_cast<std::ptrdiff_t>(bytes);
}

// What a read that ends inside a message leaves of it: a pipe keeps the message's rest, a
// datagram socket drops it.
enum class message_rest : std::uint8_t { stays, lost };

// Reads what is there, up to `buffer`'s size; 0 at the end of the input, which a pipe whose
// writer has gone gives as a failure; minus the error code. Where the rest of a message would
// be lost, a read that ends inside one is a failure: the input cannot be read whole.
std::ptrdiff_t read_some(HANDLE handle, std::span<char> buffer,
                         message_rest rest = message_rest::stays) noexcept {
    DWORD got = 0;
    if (ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != 0) {
        return counted(got);
    }
    switch (GetLastError()) {
        case ERROR_BROKEN_PIPE:
            return 0;
        case ERROR_MORE_DATA:
            return rest == message_rest::stays ? counted(got) : windows::failure();
        default:
            return windows::failure();
    }
}

// One byte of an input that cannot be looked at: a pipe that cannot be peeked at, a character
// device that is no console. A byte of a longer message is refused, not taken.
std::ptrdiff_t read_byte(HANDLE handle, char& byte) noexcept {
    return read_some(handle, {&byte, 1}, message_rest::lost);
}

// A pipe that its maker set to PIPE_NOWAIT, whose reads give ERROR_NO_DATA while it is empty.
bool never_waits(HANDLE pipe) noexcept {
    DWORD state = 0;
    return GetNamedPipeHandleState(pipe, &state, nullptr, nullptr, nullptr, nullptr, 0) != 0 &&
           (state & PIPE_NOWAIT) != 0;
}

// Waits, consuming nothing, until an empty pipe has something to peek at or has lost its
// writer: a read of no bytes waits so, and where a message waits says so with ERROR_MORE_DATA.
// A pipe that never waits is looked at again after a pause. 0, or minus the error code.
std::ptrdiff_t wait_for_bytes(HANDLE pipe, std::span<char> buffer) noexcept {
    constexpr DWORD pause_ms = 10;
    DWORD none = 0;
    if (ReadFile(pipe, buffer.data(), 0, &none, nullptr) != 0) {
        return 0;
    }
    switch (GetLastError()) {
        case ERROR_MORE_DATA:
        case ERROR_BROKEN_PIPE:  // the peek that follows says so
            return 0;
        case ERROR_NO_DATA:
            if (never_waits(pipe)) {
                Sleep(pause_ms);
                return 0;
            }
            return -static_cast<std::ptrdiff_t>(ERROR_NO_DATA);
        default:
            return windows::failure();
    }
}

// A pipe's waiting bytes, left in it; 0 at its end. Of a pipe read as messages, the peek may
// give only the first message: the next look gives the next one. Minus ERROR_NOT_SUPPORTED
// where the pipe cannot be peeked at (Wine's, from a Linux parent).
std::ptrdiff_t peek_pipe(HANDLE pipe, std::span<char> buffer) noexcept {
    for (;;) {
        DWORD got = 0;
        if (PeekNamedPipe(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr,
                          nullptr) == 0) {
            return GetLastError() == ERROR_BROKEN_PIPE ? 0 : windows::failure();
        }
        if (got > 0) {
            return counted(got);
        }
        if (const std::ptrdiff_t error = wait_for_bytes(pipe, buffer); error < 0) {
            return error;
        }
    }
}

// One byte as the console hands it over. Ctrl-C ends a read with no bytes, as the end of the
// input does, but with ERROR_OPERATION_ABORTED: the default handler is ending the process
// meanwhile, and one that ignores Ctrl-C reads on.
std::ptrdiff_t read_typed(HANDLE console, char& typed) noexcept {
    for (;;) {
        SetLastError(NO_ERROR);
        const std::ptrdiff_t got = read_some(console, {&typed, 1});
        if (got != 0 || GetLastError() != ERROR_OPERATION_ABORTED) {
            return got;
        }
    }
}

// One byte typed at the console, read as the C runtime's text mode reads it: Enter gives "\r\n"
// on a console that edits lines, which is one line feed. Ctrl-Z ends the input; on a console
// that edits lines the rest of its line goes with it, which its line feed stands for.
std::ptrdiff_t read_console(input_source& source, char& typed) noexcept {
    if (source.ended) {
        return 0;
    }
    std::ptrdiff_t got = read_typed(source.handle, typed);
    if (got == 1 && typed == '\r' && source.edits_lines) {
        got = read_typed(source.handle, typed);
    }
    if (got != 1 || typed != ctrl_z) {
        return got;
    }
    source.ended = true;
    if (!source.edits_lines) {
        return 0;
    }
    while (got == 1 && typed != '\n') {
        got = read_typed(source.handle, typed);
    }
    return got == 1 ? 1 : 0;
}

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
    DWORD mode = 0;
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
            if (GetConsoleMode(handle, &mode) != 0) {
                source.kind = input_kind::console;
                source.edits_lines = (mode & ENABLE_LINE_INPUT) != 0;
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
            return read_some(source.handle, buffer);
        case input_kind::pipe:
            if (const std::ptrdiff_t got = peek_pipe(source.handle, buffer.first(look_size));
                got != -static_cast<std::ptrdiff_t>(ERROR_NOT_SUPPORTED)) {
                return got;
            }
            source.kind = input_kind::byte_at_a_time;  // no peeking at this pipe
            return read_byte(source.handle, buffer.front());
        case input_kind::console:
            return read_console(source, buffer.front());
        case input_kind::stream_socket:
            return windows::receive_byte(source.handle, buffer.front());
        case input_kind::byte_at_a_time:
            return read_byte(source.handle, buffer.front());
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
                    return stop(read_outcome::seek_error, static_cast<int>(GetLastError()));
                }
            }
            return gave(taken);
        case input_kind::pipe: {
            // The bytes were peeked at: reading them must give the same bytes, or another reader
            // of the pipe consumed them first. A pipe read as messages gives at most the rest of
            // one message a read.
            // Not on the stack, as the look's buffer.
            static std::array<char, look_size> bytes;
            for (std::size_t done = 0; done < taken;) {
                const std::size_t part = std::min(bytes.size(), taken - done);
                const std::ptrdiff_t got = read_some(source.handle, std::span(bytes).first(part));
                if (got < 0) {
                    return step_of(got);
                }
                const auto size = static_cast<std::size_t>(got);
                if (size == 0 || !std::equal(bytes.begin(), bytes.begin() + got,
                                             looked.begin() + static_cast<std::ptrdiff_t>(done))) {
                    return stop(read_outcome::consumed_by_another);
                }
                done += size;
            }
            return gave(taken);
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

// Enter: the console's line feed, as text mode reads it; where the console hands each key
// over as it is typed, its carriage return, as on a raw terminal.
bool is_line_end(const input_source& source, char byte) noexcept {
    return byte == '\n' || (!source.edits_lines && byte == '\r');
}

std::optional<char> finish_line(input_source& source) noexcept {
    std::optional<char> last;
    for (char typed = 0; read_console(source, typed) == 1;) {
        last = typed;
        if (is_line_end(source, typed)) {
            break;
        }
    }
    return last;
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

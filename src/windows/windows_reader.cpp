// SPDX-License-Identifier: MIT
// The reader on Windows. Input is looked at by the means its kind offers, and whatever the date
// did not need is left in place: a file's position is set back, a pipe is peeked at and only the
// bytes the scanner took are read, and the console and anything else are read one byte at a
// time (at the console to the end of the date's line, so that the lines after it stay).
#include "date_reader.hpp"
#include "date_reader_loop.hpp"
#include "windows_handles.hpp"

#include <aclapi.h>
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
    byte_at_a_time,  // anything else: consumed as read, so at most one byte too many
};

struct input_source {
    HANDLE handle;
    input_kind kind;
    bool ended = false;  // Ctrl-Z was typed at the console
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

// One byte of an input that cannot be looked at: a pipe that cannot be peeked at (a socket), a
// character device that is no console. A byte of a longer datagram is refused, not taken.
std::ptrdiff_t read_byte(HANDLE handle, char& byte) noexcept {
    return read_some(handle, {&byte, 1}, message_rest::lost);
}

// A pipe's waiting bytes, left in it; 0 at its end. With nothing waiting, a read of no bytes
// waits until the writer writes or goes, and consumes nothing. Minus ERROR_NOT_SUPPORTED where
// the pipe cannot be peeked at (Wine's, from a Linux parent).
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
        DWORD none = 0;
        if (ReadFile(pipe, buffer.data(), 0, &none, nullptr) == 0) {
            return GetLastError() == ERROR_BROKEN_PIPE ? 0 : windows::failure();
        }
    }
}

// One byte typed at the console, read as the C runtime's text mode reads it: Enter gives "\r\n"
// on a console that edits lines, which is one line feed. Ctrl-Z ends the input and the rest of
// its line goes with it: what stands for that line is its line feed, and then the end.
std::ptrdiff_t read_console(input_source& source, char& typed) noexcept {
    if (source.ended) {
        return 0;
    }
    std::ptrdiff_t got = read_some(source.handle, {&typed, 1});
    DWORD mode = 0;
    if (got == 1 && typed == '\r' && GetConsoleMode(source.handle, &mode) != 0 &&
        (mode & ENABLE_LINE_INPUT) != 0) {
        got = read_some(source.handle, {&typed, 1});
    }
    if (got != 1 || typed != ctrl_z) {
        return got;
    }
    source.ended = true;
    while (got == 1 && typed != '\n') {
        got = read_some(source.handle, {&typed, 1});
    }
    return got == 1 ? 1 : 0;
}

// FNV-1a over `bytes`, continuing from `hash`.
constexpr std::uint64_t hashed(std::span<const std::byte> bytes,
                               std::uint64_t hash = 0xcbf2'9ce4'8422'2325) noexcept {
    for (const std::byte byte : bytes) {
        hash = (hash ^ std::to_integer<std::uint64_t>(byte)) * 0x100'0000'01b3;
    }
    return hash;
}

// The token's user, whose runs take turns with this one.
struct token_user {
    std::array<std::byte, sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE> buffer;
    [[nodiscard]] PSID sid() const noexcept {
        return reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    }
};

// The turn's name for `user` on `pipe`: a hash of the two, which only makes runs wait for each
// other where two pipes' collide. False where the pipe has no name.
bool name_turn(HANDLE pipe, PSID user, std::span<wchar_t> name) noexcept {
    alignas(FILE_NAME_INFO) static std::array<std::byte, 4096> pipe_name;
    if (GetFileInformationByHandleEx(pipe, FileNameInfo, pipe_name.data(),
                                     static_cast<DWORD>(pipe_name.size())) == 0) {
        return false;
    }
    const auto* const named = reinterpret_cast<const FILE_NAME_INFO*>(pipe_name.data());
    const std::uint64_t key =
        hashed({reinterpret_cast<const std::byte*>(named->FileName), named->FileNameLength},
               hashed({static_cast<const std::byte*>(user), GetLengthSid(user)}));
    swprintf(name.data(), name.size(), L"Local\\04-date-turn-%016llx",
             static_cast<unsigned long long>(key));
    return true;
}

// A security descriptor that makes `user` the owner and lets no one else open the object.
struct users_own {
    std::array<std::byte, sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE> acl;
    SECURITY_DESCRIPTOR security;

    bool make(PSID user) noexcept {
        auto* const list = reinterpret_cast<ACL*>(acl.data());
        return InitializeAcl(list, static_cast<DWORD>(acl.size()), ACL_REVISION) != 0 &&
               AddAccessAllowedAce(list, ACL_REVISION, MUTEX_ALL_ACCESS, user) != 0 &&
               InitializeSecurityDescriptor(&security, SECURITY_DESCRIPTOR_REVISION) != 0 &&
               SetSecurityDescriptorOwner(&security, user, FALSE) != 0 &&
               SetSecurityDescriptorDacl(&security, TRUE, list, FALSE) != 0;
    }
};

// 0 where `user` owns the object, else minus the error code: ERROR_ACCESS_DENIED for another
// owner.
std::ptrdiff_t check_owner(HANDLE object, PSID user) noexcept {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR found = nullptr;
    const DWORD asked = GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION,
                                        &owner, nullptr, nullptr, nullptr, &found);
    const bool ours = asked == ERROR_SUCCESS && owner != nullptr && EqualSid(owner, user) != 0;
    LocalFree(found);
    if (ours) {
        return 0;
    }
    return -static_cast<std::ptrdiff_t>(asked == ERROR_SUCCESS ? ERROR_ACCESS_DENIED : asked);
}

// Runs of this program that read one pipe take turns, each from its first look until it has
// consumed its date, so that no run consumes bytes that another looked at. The turn is a mutex
// named after the user and the pipe (whose name Windows makes unique, anonymous pipes' too),
// which the system gives up when its holder dies. Only the user may open it; another user could
// make that name first and hold it: a mutex owned by anyone else is refused, before anything is
// read, rather than waited for.
class pipe_turn {
public:
    pipe_turn() = default;
    pipe_turn(const pipe_turn&) = delete;
    pipe_turn& operator=(const pipe_turn&) = delete;
    ~pipe_turn() {
        if (mutex_ != nullptr) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }

    // Waits for the turn on `pipe`; 0 once it is held or where the pipe has no name (Wine's,
    // from a Linux parent), or minus the error code.
    std::ptrdiff_t take(HANDLE pipe) noexcept {
        token_user user{};
        DWORD size = 0;
        if (GetTokenInformation(GetCurrentProcessToken(), TokenUser, user.buffer.data(),
                                static_cast<DWORD>(user.buffer.size()), &size) == 0) {
            return windows::failure();
        }
        std::array<wchar_t, 48> name{};
        if (!name_turn(pipe, user.sid(), name)) {
            return 0;
        }
        users_own security{};
        if (!security.make(user.sid())) {
            return windows::failure();
        }
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), &security.security, FALSE};
        HANDLE mutex = CreateMutexW(&attributes, FALSE, name.data());
        if (mutex == nullptr) {
            return windows::failure();
        }
        if (const std::ptrdiff_t error = check_owner(mutex, user.sid()); error < 0) {
            CloseHandle(mutex);
            return error;
        }
        // An abandoned turn is the dead holder's: what it consumed is gone, the rest is intact.
        switch (WaitForSingleObject(mutex, INFINITE)) {
            case WAIT_OBJECT_0:
            case WAIT_ABANDONED:
                mutex_ = mutex;
                return 0;
            default: {
                const std::ptrdiff_t error = windows::failure();
                CloseHandle(mutex);
                return error;
            }
        }
    }

private:
    HANDLE mutex_ = nullptr;  // held
};

// The kind of input; minus the error code where the handle is none.
std::ptrdiff_t open_source(HANDLE handle, input_source& source) noexcept {
    source.handle = handle;
    SetLastError(NO_ERROR);
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            source.kind = input_kind::file;
            return 0;
        case FILE_TYPE_PIPE:
            source.kind = input_kind::pipe;
            return 0;
        case FILE_TYPE_CHAR:
            source.kind =
                windows::is_console(handle) ? input_kind::console : input_kind::byte_at_a_time;
            return 0;
        default:
            source.kind = input_kind::byte_at_a_time;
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
            // of the pipe consumed them first.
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
        case input_kind::byte_at_a_time:
            return gave(taken);  // consumed as they were read
    }
    return gave(0);
}

bool is_typed(const input_source& source) noexcept {
    return source.kind == input_kind::console;
}

// The console's line feed stands for Enter, as text mode reads it.
bool is_line_end(const input_source& /*source*/, char byte) noexcept {
    return byte == '\n';
}

std::optional<char> finish_line(input_source& source) noexcept {
    std::optional<char> last;
    for (char typed = 0; read_console(source, typed) == 1;) {
        last = typed;
        if (typed == '\n') {
            break;
        }
    }
    return last;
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
    pipe_turn turn;
    if (source.kind == input_kind::pipe) {
        if (const std::ptrdiff_t error = turn.take(source.handle); error < 0) {
            return refused(error);
        }
    }
    // Not on the stack, which a large frame would make the system probe page by page.
    static std::array<char, file_look_size> buffer;
    return read_through(source, std::span(buffer));
}

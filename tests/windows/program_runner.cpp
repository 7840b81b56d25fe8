// SPDX-License-Identifier: MIT
// Every handle the program gets is inheritable and made here; the test keeps its own end of
// each, so that it can read what the program wrote and what it left unread.
#include "program_runner.hpp"

#include <array>
#include <thread>
#include <utility>
#include <windows.h>
#include <winsock2.h>

namespace {

// A handle that is closed when it goes out of scope.
class owned_handle {
public:
    owned_handle() = default;
    explicit owned_handle(HANDLE handle)
        : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    owned_handle(const owned_handle&) = delete;
    owned_handle& operator=(const owned_handle&) = delete;
    owned_handle(owned_handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    owned_handle& operator=(owned_handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~owned_handle() { reset(); }

    [[nodiscard]] HANDLE get() const { return handle_; }
    void reset() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
            handle_ = nullptr;
        }
    }

private:
    HANDLE handle_ = nullptr;
};

SECURITY_ATTRIBUTES inheritable() {
    return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

std::wstring program_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"04-date.exe";
}

// A new temporary file that goes when its last handle is closed, the program's included.
owned_handle temporary_file(DWORD access) {
    std::array<wchar_t, MAX_PATH + 1> folder{};
    std::array<wchar_t, MAX_PATH + 1> name{};
    GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    GetTempFileNameW(folder.data(), L"dat", 0, name.data());
    SECURITY_ATTRIBUTES attributes = inheritable();
    return owned_handle(CreateFileW(
        name.data(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes,
        CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

void write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
            0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

// Everything from the handle's position to the end of the file or pipe.
std::string read_rest(HANDLE handle) {
    std::string bytes;
    std::array<char, 4096> buffer{};
    DWORD got = 0;
    while (ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != 0 &&
           got > 0) {
        bytes.append(buffer.data(), got);
    }
    return bytes;
}

std::string read_file_from_start(HANDLE file) {
    SetFilePointerEx(file, {}, nullptr, FILE_BEGIN);
    return read_rest(file);
}

// The program's end of a pipe, and the test's end, which the program does not inherit.
struct pipe_ends {
    owned_handle program_end;
    owned_handle test_end;
};

pipe_ends new_pipe(bool program_reads) {
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    CreatePipe(&read_end, &write_end, &attributes, 1 << 16);
    pipe_ends ends{owned_handle(program_reads ? read_end : write_end),
                   owned_handle(program_reads ? write_end : read_end)};
    SetHandleInformation(ends.test_end.get(), HANDLE_FLAG_INHERIT, 0);
    return ends;
}

// A socket on the loopback that holds `input`, as a stream whose writer has shut down or as one
// datagram; the writer's socket goes at once, the datagram stays queued.
owned_handle socket_holding(std::string_view input, int type) {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) {
        return {};
    }
    // Without overlapped I/O, so that the program's ReadFile waits for what it reads.
    const auto open = [type] { return WSASocketW(AF_INET, type, 0, nullptr, 0, 0); };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    auto* const named = reinterpret_cast<sockaddr*>(&address);
    const SOCKET receiver = open();
    const SOCKET sender = open();
    bool made = bind(receiver, named, size) == 0 && getsockname(receiver, named, &size) == 0 &&
                (type != SOCK_STREAM || listen(receiver, 1) == 0) &&
                connect(sender, named, size) == 0;
    SOCKET given = receiver;
    if (type == SOCK_STREAM) {
        given = made ? accept(receiver, nullptr, nullptr) : INVALID_SOCKET;
        closesocket(receiver);
    }
    made = made && given != INVALID_SOCKET &&
           send(sender, input.data(), static_cast<int>(input.size()), 0) ==
               static_cast<int>(input.size());
    closesocket(sender);
    if (!made) {
        closesocket(given);
        return {};
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a socket is a handle, given as a number
    auto* const handle = reinterpret_cast<HANDLE>(given);
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return owned_handle(handle);
}

// The program's standard input. The test keeps this very handle and reads what is left of the
// input through it afterwards: an inherited handle shares the file's position with it.
owned_handle prepare_input(std::string_view input, input_from in) {
    switch (in) {
        case input_from::file: {
            owned_handle file = temporary_file(GENERIC_READ | GENERIC_WRITE);
            write_all(file.get(), input);
            SetFilePointerEx(file.get(), {}, nullptr, FILE_BEGIN);
            return file;
        }
        case input_from::pipe: {
            // All of the input is in the pipe and its write end closed before the program starts.
            pipe_ends ends = new_pipe(true);
            write_all(ends.test_end.get(), input);
            return std::move(ends.program_end);
        }
        case input_from::nul_device: {
            SECURITY_ATTRIBUTES attributes = inheritable();
            return owned_handle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &attributes,
                                            OPEN_EXISTING, 0, nullptr));
        }
        case input_from::no_handle:
            return {};
        case input_from::write_only_file:
            return temporary_file(GENERIC_WRITE);
        case input_from::stream_socket:
            return socket_holding(input, SOCK_STREAM);
        case input_from::datagram_socket:
            return socket_holding(input, SOCK_DGRAM);
    }
    return {};
}

owned_handle prepare_output(output_to out) {
    switch (out) {
        case output_to::file:
            return temporary_file(GENERIC_READ | GENERIC_WRITE);
        case output_to::pipe_without_reader:
            return new_pipe(false).program_end;
        case output_to::read_only_file:
            return temporary_file(GENERIC_READ);
    }
    return {};
}

struct started_program {
    owned_handle process;
    owned_handle thread;
};

started_program start(HANDLE input, HANDLE output, HANDLE error) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // No handle at all: with a null one, the system would give the program a console of its own.
    startup.hStdInput = input == nullptr ? INVALID_HANDLE_VALUE : input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    const std::wstring path = program_path();
    std::wstring command_line = L"\"" + path + L"\"";
    PROCESS_INFORMATION started{};
    if (CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &started) == 0) {
        return {};
    }
    return {owned_handle(started.hProcess), owned_handle(started.hThread)};
}

// Waits for the program; one that has not ended in time is ended, with a status that says so.
std::uint32_t wait_for_exit(const started_program& program) {
    constexpr DWORD limit_ms = 30'000;
    if (program.process.get() == nullptr) {
        return not_started;
    }
    if (WaitForSingleObject(program.process.get(), limit_ms) != WAIT_OBJECT_0) {
        TerminateProcess(program.process.get(), timed_out);
        WaitForSingleObject(program.process.get(), INFINITE);
    }
    DWORD status = 0;
    GetExitCodeProcess(program.process.get(), &status);
    return status;
}

// A program's standard output and error, in temporary files read back after it ends.
struct output_files {
    owned_handle out = temporary_file(GENERIC_READ | GENERIC_WRITE);
    owned_handle err = temporary_file(GENERIC_READ | GENERIC_WRITE);

    [[nodiscard]] LONGLONG written() const {
        LARGE_INTEGER size{};
        return GetFileSizeEx(out.get(), &size) != 0 ? size.QuadPart : 0;
    }
    [[nodiscard]] program_run collect(std::uint32_t status) const {
        return {status, read_file_from_start(out.get()), read_file_from_start(err.get()), {}};
    }
};

// The bytes waiting in a pipe; none where it cannot be peeked at.
DWORD waiting_bytes(HANDLE pipe) {
    DWORD waiting = 0;
    return PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) != 0 ? waiting : 0;
}

}  // namespace

program_run run(std::string_view input, input_from in, output_to out) {
    const owned_handle standard_input = prepare_input(input, in);
    const owned_handle standard_output = prepare_output(out);
    const owned_handle standard_error = temporary_file(GENERIC_READ | GENERIC_WRITE);
    const started_program program =
        start(standard_input.get(), standard_output.get(), standard_error.get());
    const std::uint32_t status = wait_for_exit(program);

    program_run result{status, {}, read_file_from_start(standard_error.get()), {}};
    if (out == output_to::file) {
        result.out = read_file_from_start(standard_output.get());
    }
    // A datagram socket has no end to read to.
    if (in == input_from::file || in == input_from::pipe || in == input_from::stream_socket) {
        result.rest = read_rest(standard_input.get());
    }
    return result;
}

program_run run_with_pieces(const std::vector<std::string>& pieces,
                            std::chrono::milliseconds pause) {
    return run_sharing_pipe(pieces, pause, 1).front();
}

std::vector<program_run> run_sharing_pipe(const std::vector<std::string>& pieces,
                                          std::chrono::milliseconds pause, std::size_t runs) {
    pipe_ends input = new_pipe(true);
    std::vector<output_files> outputs(runs);
    std::vector<started_program> programs;
    programs.reserve(runs);
    for (const output_files& output : outputs) {
        programs.push_back(start(input.program_end.get(), output.out.get(), output.err.get()));
    }
    // Every run is about to read once it has written its prompt, so that they meet at the pipe.
    for (const output_files& output : outputs) {
        for (int tries = 0; tries < 3000 && output.written() == 0; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    for (const std::string& piece : pieces) {
        std::this_thread::sleep_for(pause);
        write_all(input.test_end.get(), piece);
    }
    input.test_end.reset();
    std::vector<program_run> results;
    results.reserve(runs);
    for (std::size_t i = 0; i < runs; ++i) {
        results.push_back(outputs[i].collect(wait_for_exit(programs[i])));
    }
    const std::string rest = read_rest(input.program_end.get());
    for (program_run& result : results) {
        result.rest = rest;
    }
    return results;
}

program_run run_after_holder_killed(std::string_view first, std::string_view then) {
    pipe_ends input = new_pipe(true);
    write_all(input.test_end.get(), first);
    const output_files holder_output;
    const started_program holder =
        start(input.program_end.get(), holder_output.out.get(), holder_output.err.get());
    // The holder has consumed what it was given once the pipe is empty.
    for (int tries = 0; tries < 3000 && waiting_bytes(input.program_end.get()) != 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const output_files output;
    const started_program next = start(input.program_end.get(), output.out.get(), output.err.get());
    TerminateProcess(holder.process.get(), timed_out);
    WaitForSingleObject(holder.process.get(), INFINITE);
    write_all(input.test_end.get(), then);
    input.test_end.reset();
    program_run result = output.collect(wait_for_exit(next));
    result.rest = read_rest(input.program_end.get());
    return result;
}

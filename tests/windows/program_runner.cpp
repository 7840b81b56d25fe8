// SPDX-License-Identifier: MIT
// Every handle the program gets is inheritable and made here; the test keeps its own end of
// each, so that it can read what the program wrote and what it left unread.
#include "program_runner.hpp"

#include "input_turn.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>
#include <windows.h>
#include <winsock2.h>
#include <winternl.h>

namespace {

// NOLINTBEGIN(performance-no-int-to-ptr): a socket is a handle, given as a number
HANDLE handle_of(SOCKET socket) {
    return reinterpret_cast<HANDLE>(socket);
}
SOCKET socket_of(HANDLE handle) {
    return reinterpret_cast<SOCKET>(handle);
}
// NOLINTEND(performance-no-int-to-ptr)

// A handle that is closed when it goes out of scope; a socket's sending side is shut down
// first, so that its reader sees the end.
class owned_handle {
public:
    enum class kind : std::uint8_t { handle, socket };
    owned_handle() = default;
    explicit owned_handle(HANDLE handle, kind of = kind::handle)
        : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle), kind_(of) {}
    owned_handle(const owned_handle&) = delete;
    owned_handle& operator=(const owned_handle&) = delete;
    owned_handle(owned_handle&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)), kind_(other.kind_) {}
    owned_handle& operator=(owned_handle&& other) noexcept {
        std::swap(handle_, other.handle_);
        std::swap(kind_, other.kind_);
        return *this;
    }
    ~owned_handle() { reset(); }

    [[nodiscard]] HANDLE get() const { return handle_; }
    [[nodiscard]] bool is_socket() const { return kind_ == kind::socket; }
    void reset() {
        if (handle_ == nullptr) {
            return;
        }
        if (is_socket()) {
            shutdown(socket_of(handle_), SD_SEND);
            closesocket(socket_of(handle_));
        } else {
            CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
    kind kind_ = kind::handle;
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

// The two ends of a named pipe of its own name, the program's to read: a client's end, which
// the test makes inheritable, and the server's, which the test writes to; `mode` is the
// client's read mode and wait mode.
pipe_ends new_named_pipe(DWORD type, DWORD mode) {
    static std::atomic<int> made = 0;
    const std::wstring name = L"\\\\.\\pipe\\04-date-test-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(made++);
    owned_handle server(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, type | PIPE_WAIT, 1,
                                         1 << 16, 1 << 16, 0, nullptr));
    SECURITY_ATTRIBUTES attributes = inheritable();
    owned_handle client(CreateFileW(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0,
                                    &attributes, OPEN_EXISTING, 0, nullptr));
    ConnectNamedPipe(server.get(), nullptr);  // connected already: ERROR_PIPE_CONNECTED
    SetNamedPipeHandleState(client.get(), &mode, nullptr, nullptr);
    return {std::move(client), std::move(server)};
}

bool winsock_started() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// A socket without overlapped I/O, so that the program's and the test's ReadFile and WriteFile
// wait for what they read and write.
SOCKET new_socket(int type) {
    return WSASocketW(AF_INET, type, 0, nullptr, 0, 0);
}

// A TCP connection over the loopback: the accepted end, which the program inherits, and the
// connecting end, which the test writes to.
pipe_ends new_connection() {
    if (!winsock_started()) {
        return {};
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    auto* const named = reinterpret_cast<sockaddr*>(&address);
    const SOCKET listener = new_socket(SOCK_STREAM);
    const SOCKET sender = new_socket(SOCK_STREAM);
    const bool made = bind(listener, named, size) == 0 &&
                      getsockname(listener, named, &size) == 0 && listen(listener, 1) == 0 &&
                      connect(sender, named, size) == 0;
    const SOCKET given = made ? accept(listener, nullptr, nullptr) : INVALID_SOCKET;
    closesocket(listener);
    owned_handle test_end(handle_of(sender), owned_handle::kind::socket);
    if (given == INVALID_SOCKET) {
        return {};
    }
    SetHandleInformation(handle_of(given), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return {owned_handle(handle_of(given), owned_handle::kind::socket), std::move(test_end)};
}

// An input that the test writes to as the program runs.
pipe_ends new_fed_input(fed_by fed) {
    switch (fed) {
        case fed_by::anonymous_pipe:
            return new_pipe(true);
        case fed_by::message_pipe:
            return new_named_pipe(PIPE_TYPE_MESSAGE, PIPE_READMODE_MESSAGE | PIPE_WAIT);
        case fed_by::nowait_pipe:
            return new_named_pipe(PIPE_TYPE_BYTE, PIPE_READMODE_BYTE | PIPE_NOWAIT);
        case fed_by::tcp:
            return new_connection();
    }
    return {};
}

// A socket on the loopback that holds `input`, as a stream whose writer has shut down or as one
// datagram; the writer's socket goes at once, the datagram stays queued.
owned_handle socket_holding(std::string_view input, int type) {
    if (!winsock_started()) {
        return {};
    }
    const auto open = [type] { return new_socket(type); };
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
    SetHandleInformation(handle_of(given), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return owned_handle(handle_of(given), owned_handle::kind::socket);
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
    DWORD error = 0;  // why it could not be started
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
    // Wine on a loaded machine has once failed a start (in CI, one run of hundreds), which says
    // nothing of the program: a start is tried again, and says so, before it counts as failed.
    constexpr int tries = 3;
    for (int attempt = 1;; ++attempt) {
        PROCESS_INFORMATION started{};
        if (CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                           CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started) != 0) {
            return {owned_handle(started.hProcess), owned_handle(started.hThread)};
        }
        const DWORD refusal = GetLastError();
        std::fprintf(stderr, "the program did not start (error %lu, try %d of %d)\n", refusal,
                     attempt, tries);
        if (attempt == tries) {
            return {{}, {}, refusal};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// What a run that could not be started gives: the status that says so and the system's error.
program_run unstarted(const started_program& program) {
    return {not_started, {}, "(not started: error " + std::to_string(program.error) + ")", {}, {}};
}

constexpr DWORD usual_limit_ms = 30'000;
// For a run that must not wait for another, which would hold it until the test ends that one.
constexpr DWORD short_limit_ms = 5'000;

// The processor time that a running process has taken so far, in and out of the kernel: the sum
// over its threads as the system lists them. (GetProcessTimes of another process, under Wine,
// misses the time that the process spends in calls.)
std::chrono::milliseconds processor_time(HANDLE process) {
    const DWORD pid = GetProcessId(process);
    std::vector<std::byte> listed(std::size_t{1} << 20);
    ULONG size = 0;
    while (NtQuerySystemInformation(SystemProcessInformation, listed.data(),
                                    static_cast<ULONG>(listed.size()), &size) ==
           static_cast<NTSTATUS>(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
        listed.resize(std::max<std::size_t>(size, listed.size() * 2));
    }
    for (std::size_t at = 0;;) {
        const auto* const entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(&listed[at]);
        if (reinterpret_cast<ULONG_PTR>(entry->UniqueProcessId) == pid) {
            const auto* const threads =
                reinterpret_cast<const SYSTEM_THREAD_INFORMATION*>(entry + 1);
            std::int64_t ticks = 0;  // of 100 ns
            for (ULONG i = 0; i < entry->NumberOfThreads; ++i) {
                ticks += threads[i].Reserved1[0].QuadPart + threads[i].Reserved1[1].QuadPart;
            }
            return std::chrono::milliseconds(ticks / 10'000);
        }
        if (entry->NextEntryOffset == 0) {
            return {};
        }
        at += entry->NextEntryOffset;
    }
}

// Waits for the program; one that has not ended in time is ended, with a status that says so.
std::uint32_t wait_for_exit(const started_program& program, DWORD limit_ms = usual_limit_ms) {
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
    // Waits until the program has written its prompt: it is about to read.
    void wait_for_prompt() const {
        for (int tries = 0; tries < 3000 && written() == 0; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    [[nodiscard]] program_run collect(const started_program& program,
                                      DWORD limit_ms = usual_limit_ms) const {
        if (program.process.get() == nullptr) {
            return unstarted(program);
        }
        const std::uint32_t status = wait_for_exit(program, limit_ms);
        return {status, read_file_from_start(out.get()), read_file_from_start(err.get()), {}, {}};
    }
};

// The bytes waiting in a pipe; none where it cannot be peeked at.
DWORD waiting_bytes(HANDLE pipe) {
    DWORD waiting = 0;
    return PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) != 0 ? waiting : 0;
}

// Waits until a program has consumed bytes of `pipe`, which held `held` when it started.
void wait_until_consumed(HANDLE pipe, std::size_t held) {
    for (int tries = 0; tries < 3000 && waiting_bytes(pipe) >= held; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The datagram still queued at a socket, taken without waiting; empty where there is none.
std::string queued_datagram(HANDLE socket) {
    fd_set readable{};
    FD_ZERO(&readable);
    FD_SET(socket_of(socket), &readable);
    timeval now{};
    if (select(0, &readable, nullptr, nullptr, &now) != 1) {
        return {};
    }
    std::array<char, 4096> buffer{};
    const int got = recv(socket_of(socket), buffer.data(), static_cast<int>(buffer.size()), 0);
    return got > 0 ? std::string(buffer.data(), static_cast<std::size_t>(got)) : std::string();
}

// An anonymous pipe that `program` writes its output to, which the test fills from a handle of
// its own until writes to it wait: the program's next write waits until the pipe is read.
class full_output {
public:
    full_output() {
        DuplicateHandle(GetCurrentProcess(), ends_.program_end.get(), GetCurrentProcess(), &filler_,
                        0, FALSE, DUPLICATE_SAME_ACCESS);
    }
    full_output(const full_output&) = delete;
    full_output& operator=(const full_output&) = delete;
    ~full_output() { drain(); }

    [[nodiscard]] HANDLE program_end() const { return ends_.program_end.get(); }

    // Reads the prompt that the program writes first, then fills the pipe from a thread, whose
    // write waits once the pipe is full; gives once the bytes in it no longer grow.
    void fill_after(std::size_t prompt) {
        std::string shown(prompt, '\0');
        DWORD got = 0;
        ReadFile(ends_.test_end.get(), shown.data(), static_cast<DWORD>(prompt), &got, nullptr);
        ends_.program_end.reset();
        filling_ =
            std::thread([this] { write_all(filler_, std::string(std::size_t{4} << 20, '\0')); });
        for (DWORD before = 0, now = 1; now != before;) {
            before = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            now = waiting_bytes(ends_.test_end.get());
        }
    }

    // What the program wrote among the filler's bytes, once every writer has gone.
    std::string drain() {
        if (!filling_.joinable()) {
            return {};
        }
        std::string rest;
        std::thread reading([this, &rest] { rest = read_rest(ends_.test_end.get()); });
        filling_.join();
        CloseHandle(filler_);
        reading.join();
        std::erase(rest, '\0');
        return rest;
    }

private:
    pipe_ends ends_ = new_pipe(false);
    HANDLE filler_ = nullptr;
    std::thread filling_;
};

}  // namespace

program_run run(std::string_view input, input_from in, output_to out) {
    const owned_handle standard_input = prepare_input(input, in);
    const owned_handle standard_output = prepare_output(out);
    const owned_handle standard_error = temporary_file(GENERIC_READ | GENERIC_WRITE);
    const started_program program =
        start(standard_input.get(), standard_output.get(), standard_error.get());
    if (program.process.get() == nullptr) {
        return unstarted(program);
    }
    const std::uint32_t status = wait_for_exit(program);

    program_run result{status, {}, read_file_from_start(standard_error.get()), {}, {}};
    if (out == output_to::file) {
        result.out = read_file_from_start(standard_output.get());
    }
    if (in == input_from::file || in == input_from::pipe || in == input_from::stream_socket) {
        result.rest = read_rest(standard_input.get());
    } else if (in == input_from::datagram_socket) {
        result.rest = queued_datagram(standard_input.get());
    }
    return result;
}

program_run run_with_pieces(const std::vector<std::string>& pieces, std::chrono::milliseconds pause,
                            fed_by fed) {
    return run_sharing(fed, pieces, pause, 1).front();
}

std::vector<program_run> run_sharing(fed_by fed, const std::vector<std::string>& pieces,
                                     std::chrono::milliseconds pause, std::size_t runs) {
    pipe_ends input = new_fed_input(fed);
    std::vector<output_files> outputs(runs);
    std::vector<started_program> programs;
    programs.reserve(runs);
    for (const output_files& output : outputs) {
        programs.push_back(start(input.program_end.get(), output.out.get(), output.err.get()));
    }
    // Every run is about to read once it has written its prompt, so that they meet at the input.
    for (const output_files& output : outputs) {
        output.wait_for_prompt();
    }
    // What the runs took of the processor while they waited for the writer.
    std::vector<std::chrono::milliseconds> waiting(runs);
    for (const std::string& piece : pieces) {
        std::this_thread::sleep_for(pause);
        for (std::size_t i = 0; i < runs; ++i) {
            waiting[i] = processor_time(programs[i].process.get());
        }
        write_all(input.test_end.get(), piece);
    }
    input.test_end.reset();
    std::vector<program_run> results;
    results.reserve(runs);
    for (std::size_t i = 0; i < runs; ++i) {
        results.push_back(outputs[i].collect(programs[i]));
        results.back().cpu = waiting[i];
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
    wait_until_consumed(input.program_end.get(), 1);
    // Held open here, the mutex outlives its holder, and the next run finds it abandoned.
    windows::turn_name name{};
    owned_handle turn;
    if (windows::name_turn(input.program_end.get(), windows::shared_input::pipe, name) == 1) {
        turn = owned_handle(OpenMutexW(SYNCHRONIZE, FALSE, name.data()));
    }
    TerminateProcess(holder.process.get(), timed_out);
    WaitForSingleObject(holder.process.get(), INFINITE);
    const output_files output;
    const started_program next = start(input.program_end.get(), output.out.get(), output.err.get());
    output.wait_for_prompt();
    write_all(input.test_end.get(), then);
    input.test_end.reset();
    program_run result = output.collect(next);
    result.rest = read_rest(input.program_end.get());
    return result;
}

std::vector<program_run> run_beside_blocked_holder(std::string_view first, std::string_view then) {
    pipe_ends input = new_pipe(true);
    full_output holder_output;
    const output_files holder_error;
    const started_program holder =
        start(input.program_end.get(), holder_output.program_end(), holder_error.err.get());
    holder_output.fill_after(std::string_view("Enter date (mm/dd/yy):").size());
    // The next run waits for the turn that the holder holds, and so keeps the mutex alive.
    const output_files output;
    const started_program next = start(input.program_end.get(), output.out.get(), output.err.get());
    output.wait_for_prompt();
    write_all(input.test_end.get(), first);
    wait_until_consumed(input.program_end.get(), first.size());
    write_all(input.test_end.get(), then);
    input.test_end.reset();
    std::vector<program_run> results{output.collect(next, short_limit_ms)};
    const std::string holder_out = holder_output.drain();
    results.push_back(holder_error.collect(holder));
    results.back().out = holder_out;
    results.front().rest = read_rest(input.program_end.get());
    return results;
}

program_run run_beside_silent_pipe(std::string_view input) {
    pipe_ends silent = new_pipe(true);
    const output_files waiting_output;
    const started_program waiting =
        start(silent.program_end.get(), waiting_output.out.get(), waiting_output.err.get());
    waiting_output.wait_for_prompt();
    const owned_handle own = prepare_input(input, input_from::pipe);
    const output_files output;
    const started_program next = start(own.get(), output.out.get(), output.err.get());
    program_run result = output.collect(next, short_limit_ms);
    silent.test_end.reset();
    (void)wait_for_exit(waiting);
    result.rest = read_rest(own.get());
    return result;
}

program_run run_with_turn_taken_by(squatter kind, std::string_view input) {
    const owned_handle pipe = prepare_input(input, input_from::pipe);
    windows::turn_name name{};
    owned_handle squatting;
    if (windows::name_turn(pipe.get(), windows::shared_input::pipe, name) == 1) {
        squatting =
            owned_handle(kind == squatter::event ? CreateEventW(nullptr, TRUE, FALSE, name.data())
                                                 : CreateSemaphoreW(nullptr, 1, 1, name.data()));
    }
    const output_files output;
    const started_program program = start(pipe.get(), output.out.get(), output.err.get());
    program_run result = output.collect(program);
    result.rest = read_rest(pipe.get());
    return result;
}

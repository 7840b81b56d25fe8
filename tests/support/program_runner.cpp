// SPDX-License-Identifier: MIT
// Process plumbing for the end-to-end tests: fork, wire the standard streams, exec, collect.
#include "program_runner.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

// Reads errno as it stands on entry, so call it straight after the failed call, before a close or
// another call can change it.
[[noreturn]] void fail_setup(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// -1 stands for no descriptor. Both ends belong to whoever called make_pipe, which must close each
// one it does not hand on.
struct pipe_ends {
    int read = -1;
    int write = -1;
};

// Close-on-exec keeps the ends out of programs started later: a stray copy of a write end would
// keep the reader from ever seeing end of file.
pipe_ends make_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        fail_setup("pipe");
    }
    return {ends[0], ends[1]};
}

// Resets the caller's variable, so a second call does nothing. pump relies on this: -1 there means
// that the stream has ended.
void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Writes all of `text` to `fd`; false when the reader went away first (a pipe's EPIPE, or a
// terminal's EIO once the program's side has closed).
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0 && (errno == EPIPE || errno == EIO)) {
            return false;
        }
        if (wrote < 0 && errno != EINTR) {
            fail_setup("write");
        }
        // An interrupted write gives -1, which counts as 0 bytes here, so the same text is tried
        // again; a short write drops just the part that went out.
        text.remove_prefix(static_cast<std::size_t>(std::max<ssize_t>(wrote, 0)));
    }
    return true;
}

// A regular file that holds `bytes`, open for reading at its start.
int file_holding(std::string_view bytes) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        fail_setup("tmpfile");
    }
    // The duplicate keeps the unnamed temporary file alive after fclose closes the stream's own
    // descriptor; the file vanishes with its last descriptor.
    const int fd = ::dup(::fileno(file));
    std::fclose(file);
    if (!write_all(fd, bytes)) {
        fail_setup("write");
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// A loop device over a file that holds `bytes`, padded with NUL bytes to whole sectors, open for
// reading; it goes away when its last descriptor closes. -1 where none can be set up.
int block_device_holding(std::string_view bytes) {
    constexpr std::size_t sector = 512;
    std::string padded(bytes);
    // Adds at least one NUL byte even when the size is already whole: 0 bytes become 512, 511
    // become 512, and 512 become 1024. The device is therefore never empty.
    padded.resize((padded.size() / sector + 1) * sector, '\0');
    const int file = file_holding(padded);
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    int device = -1;
    // Another process may take the free device first: then ask for another.
    for (int attempt = 0; control >= 0 && device < 0 && attempt < 10; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            break;
        }
        device = ::open(("/dev/loop" + std::to_string(number)).c_str(), O_RDONLY | O_CLOEXEC);
        // The zeroed fields leave offset and size limit at 0, so the device spans the whole
        // backing file.
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(file);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR | LO_FLAGS_READ_ONLY;
        if (device >= 0 && ::ioctl(device, LOOP_CONFIGURE, &config) != 0) {
            // errno is saved before close_fd can overwrite it. EBUSY means that the number was
            // taken between asking and configuring, so the loop goes round again; another error
            // gives up with device at -1.
            const bool taken = errno == EBUSY;
            close_fd(device);
            if (!taken) {
                break;
            }
        }
    }
    if (control >= 0) {
        ::close(control);
    }
    ::close(file);
    // The configured device holds its own reference to the backing file, which is why that
    // descriptor can be closed first. The caller owns the one returned.
    return device;
}

// A datagram socket that holds each line of `input` as one datagram.
int datagram_socket_holding(std::string_view input) {
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        fail_setup("socketpair");
    }
    while (!input.empty()) {
        // With no newline left, find gives npos and the minimum falls back to the last index.
        // "ab\ncd" goes out as 3 bytes, "ab\n", then as 2, "cd"; empty input sends no datagram.
        const std::size_t line = std::min(input.find('\n'), input.size() - 1) + 1;
        if (::send(ends[1], input.data(), line, 0) != static_cast<ssize_t>(line)) {
            fail_setup("send");
        }
        input.remove_prefix(line);
    }
    ::close(ends[1]);
    return ends[0];
}

// The pointers borrow the strings of `command`, which must outlive the result and stay unchanged.
// The const_cast only meets execv's signature, and the closing null ends the list.
std::vector<char*> argv_of(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// In the child: puts `fd` at `target` (or closes `target` when fd is negative).
void place(int fd, int target) {
    if (fd < 0) {
        ::close(target);
    } else if (::dup2(fd, target) < 0) {
        // _Exit skips the exit handlers and stdio buffers that the child copied from the test
        // process, which would otherwise run or be flushed twice.
        std::_Exit(126);
    }
}

// An ignored signal stays ignored across exec, hence the reset. execv does not search PATH, so the
// first word must be a path; a failed exec shows up as exit status 127.
[[noreturn]] void exec_in_child(const std::vector<std::string>& command) {
    // The tests ignore SIGPIPE; the program must meet the default, as under a shell.
    std::signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv = argv_of(command);
    ::execv(argv[0], argv.data());
    std::_Exit(127);
}

// Reaps the process, so it works once for each pid. wait4 rather than waitpid, because it also
// gives this one child's resource use, where Linux counts peak memory in KiB.
int wait_for(int pid, long* peak_kib = nullptr) {
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            fail_setup("waitpid");
        }
    }
    if (peak_kib != nullptr) {
        *peak_kib = usage.ru_maxrss;
    }
    // Folds both endings into one number as a shell does: an exit with 3 gives 3, a death by
    // SIGABRT (6) gives 134.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Feeds `input` to `in` (when open) and drains `out` and `err` until both end.
void pump(std::string_view input, int& in, int& out, int& err, std::string& out_text,
          std::string& err_text) {
    std::size_t written = 0;
    std::array<char, 65536> buffer{};
    while (in >= 0 || out >= 0 || err >= 0) {
        // poll skips negative descriptors and leaves their revents at 0, so closed streams can
        // keep their places in the array.
        std::array<pollfd, 3> watched{{{in, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail_setup("poll");
        }
        if (in >= 0 && watched[0].revents != 0) {
            const ssize_t wrote = ::write(in, input.data() + written, input.size() - written);
            if (wrote > 0) {
                written += static_cast<std::size_t>(wrote);
            }
            // Empty input ends here on the first round, since 0 of 0 bytes are written. Closing
            // `in` is what gives the program its end of file.
            if (wrote < 0 || written == input.size()) {
                close_fd(in);  // done, or the program went away without reading it all
            }
        }
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (watched[i].revents == 0) {
                continue;
            }
            int& fd = i == 1 ? out : err;
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0) {
                close_fd(fd);
            } else {
                (i == 1 ? out_text : err_text).append(buffer.data(), static_cast<std::size_t>(got));
            }
        }
    }
}

// Set before main runs. With SIGPIPE ignored, writing to a program that has gone away fails with
// EPIPE, which write_all and pump handle, instead of killing the tests.
const bool sigpipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

}  // namespace

std::string program_path() {
    // Another build of the program may stand in, for a link that only the program can take.
    const char* const chosen = std::getenv("DATE_PROGRAM");
    // An empty variable counts as unset.
    return chosen != nullptr && *chosen != '\0' ? chosen : DATE_PROGRAM;
}

// Tries the real thing: sets up a device of one sector and lets it go again by closing it.
bool block_devices_available() {
    const int device = block_device_holding("");
    if (device < 0) {
        return false;
    }
    ::close(device);
    return true;
}

bool pseudo_terminals_available() {
    int controller = -1;
    int device = -1;
    if (::openpty(&controller, &device, nullptr, nullptr, nullptr) != 0) {
        return false;
    }
    ::close(device);
    ::close(controller);
    return true;
}

// Sets up the child's streams first, then forks, feeds and drains them, and reaps the child last.
// input_fd and output_fd go to the child, feed_fd and out_read stay here; any left at -1 is
// absent, and the child's matching stream is closed.
program_run run(std::string_view input, input_from in, output_to out,
                const std::vector<std::string>& command) {
    (void)sigpipe_ignored;
    int input_fd = -1;
    int feed_fd = -1;
    switch (in) {
        case input_from::file:
            input_fd = file_holding(input);
            break;
        case input_from::pipe:
        case input_from::large_pipe: {
            const pipe_ends ends = make_pipe();
            constexpr int large = 1 << 20;
            // The call returns the capacity actually set, or -1, so one comparison catches both a
            // refusal and a smaller pipe.
            if (in == input_from::large_pipe && ::fcntl(ends.write, F_SETPIPE_SZ, large) < large) {
                fail_setup("F_SETPIPE_SZ");
            }
            input_fd = ends.read;
            feed_fd = ends.write;
            break;
        }
        case input_from::socket: {
            std::array<int, 2> ends{};
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
                fail_setup("socketpair");
            }
            input_fd = ends[0];
            feed_fd = ends[1];
            break;
        }
        case input_from::datagram_socket:
            input_fd = datagram_socket_holding(input);
            break;
        case input_from::block_device:
            input_fd = block_device_holding(input);
            if (input_fd < 0) {
                fail_setup("loop device");
            }
            break;
        case input_from::closed:
            break;
        case input_from::directory:
            input_fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            break;
    }
    int output_fd = -1;
    int out_read = -1;
    switch (out) {
        case output_to::pipe: {
            const pipe_ends ends = make_pipe();
            output_fd = ends.write;
            out_read = ends.read;
            break;
        }
        case output_to::full_device:
            // Writes to this device fail with ENOSPC, as on a full disk.
            output_fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            break;
        case output_to::closed:
            break;
        case output_to::pipe_without_reader: {
            const pipe_ends ends = make_pipe();
            output_fd = ends.write;
            ::close(ends.read);
            break;
        }
    }
    const pipe_ends errors = make_pipe();
    int err_read = errors.read;

    const int pid = ::fork();
    if (pid < 0) {
        fail_setup("fork");
    }
    if (pid == 0) {
        // dup2 makes copies without close-on-exec, so the standard streams survive exec while the
        // descriptors they came from close.
        place(input_fd, STDIN_FILENO);
        place(output_fd, STDOUT_FILENO);
        place(errors.write, STDERR_FILENO);
        exec_in_child(command.empty() ? std::vector<std::string>{program_path()} : command);
    }
    close_fd(input_fd);
    // The parent must drop its copies of the write ends, here and for the errors, or pump would
    // wait for an end of file that cannot come.
    close_fd(output_fd);
    ::close(errors.write);

    program_run result{0, {}, {}, 0};
    // Drains before reaping: a child with more output than a pipe holds would block on its write
    // and never exit if it were waited for first.
    pump(input, feed_fd, out_read, err_read, result.out, result.err);
    result.exit_status = wait_for(pid, &result.peak_kib);
    return result;
}

// P is set in this process and inherited by the shell, so a script names the program as "$P". The
// exit status is the shell's.
program_run run_script(std::string_view script, std::string_view input, input_from in) {
    ::setenv("P", program_path().c_str(), 1);
    return run(input, in, output_to::pipe, {"/bin/sh", "-c", std::string(script)});
}

std::string scenario_path(std::string_view name) {
    return std::string(DATE_SCENARIOS) + "/" + std::string(name);
}

// The match must lie at the very end of what has been read, so `expected` should be the last text
// before the program pauses. On time-out, end of file or a read error it returns what came so far,
// for the caller to compare.
std::string read_until(int fd, std::string_view expected, std::chrono::milliseconds limit) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<char, 4096> buffer{};
    while (!std::string_view(seen).ends_with(expected)) {
        // The time left is worked out afresh each round, so `limit` bounds the whole wait, not
        // each read.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        seen.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return seen;
}

// Standard error is not redirected and stays the test's own. The returned object owns the process
// and both descriptors.
interactive_program interactive_program::on_pipes(const std::vector<std::string>& command) {
    (void)sigpipe_ignored;
    const pipe_ends input = make_pipe();
    const pipe_ends output = make_pipe();
    const int pid = ::fork();
    if (pid < 0) {
        fail_setup("fork");
    }
    if (pid == 0) {
        place(input.read, STDIN_FILENO);
        place(output.write, STDOUT_FILENO);
        exec_in_child(command.empty() ? std::vector<std::string>{program_path()} : command);
    }
    ::close(input.read);
    ::close(output.write);
    return {pid, input.write, output.read};
}

interactive_program interactive_program::on_terminal(const std::vector<std::string>& command) {
    (void)sigpipe_ignored;
    int terminal = -1;
    const int pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        fail_setup("forkpty");
    }
    if (pid == 0) {
        exec_in_child(command);
    }
    // One descriptor serves both directions, so the other methods compare output_ with input_
    // before closing. Here `command` must not be empty, as no default program stands in.
    return {pid, terminal, terminal};
}

// The -1 values leave the moved-from object with nothing to kill or close.
interactive_program::interactive_program(interactive_program&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)) {}

interactive_program::~interactive_program() {
    // The check matters beyond tidiness: kill with -1 would signal every process that the user may
    // signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ != input_) {
        close_fd(output_);
    }
    close_fd(input_);
}

std::string interactive_program::read_until(std::string_view expected,
                                            std::chrono::milliseconds limit) const {
    return ::read_until(output_, expected, limit);
}

void interactive_program::type(std::string_view text) const {
    // A program that has stopped takes no more: its output and exit status tell the test so.
    (void)write_all(input_, text);
}

int interactive_program::wait() {
    // On pipes, closing the input gives the program its end of file. On a terminal the same
    // descriptor carries the output and closing it would hang up, so the program must end by
    // itself.
    if (output_ != input_) {
        close_fd(input_);
    }
    const int status = wait_for(pid_);
    // The process is reaped and its number may be reused, so the destructor must no longer kill
    // it.
    pid_ = -1;
    return status;
}

// SPDX-License-Identifier: MIT
// Runs of the program that share one input, inherited as one descriptor: they take turns at it,
// so that every date written is answered once, by one run, and what no run needed stays unread.
#include "program_runner.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Where the POSIX-only layer reads a pipe, it takes no turn at it: the README says so.
constexpr bool pipes_take_turns = !DATE_POSIX_ONLY;
// Under an emulator strace sees the emulator's calls, not the program's.
constexpr bool program_is_emulated = DATE_PROGRAM_EMULATED;
// The thread checker's run-time library, built into the program as into the tests, makes
// writes of its own, which strace counts with the program's.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DATE_TEST_THREAD_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(DATE_TEST_THREAD_CHECKED)
constexpr bool program_makes_calls_of_its_runtime = true;
#else
constexpr bool program_makes_calls_of_its_runtime = false;
#endif
const std::string prompt = "Enter date (mm/dd/yy):";
const std::string no_date = "04-date: expected a date as mm/dd/yy\n";

[[noreturn]] void fail_setup(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

enum class shared_kind { pipe, fifo, unix_stream, tcp, datagrams, packets };
constexpr std::array every_kind{shared_kind::pipe, shared_kind::fifo,      shared_kind::unix_stream,
                                shared_kind::tcp,  shared_kind::datagrams, shared_kind::packets};

const char* name_of(shared_kind kind) {
    constexpr std::array names{"pipe",
                               "FIFO",
                               "unix stream socket",
                               "TCP connection",
                               "datagram socket",
                               "sequenced-packet socket"};
    return names.at(static_cast<std::size_t>(kind));
}

bool is_pipe(shared_kind kind) {
    return kind == shared_kind::pipe || kind == shared_kind::fifo;
}

// The kinds at which runs take turns: the POSIX-only layer's pipes are outside the promise.
std::vector<shared_kind> kinds_taking_turns() {
    std::vector<shared_kind> kinds;
    std::copy_if(every_kind.begin(), every_kind.end(), std::back_inserter(kinds),
                 [](shared_kind kind) { return pipes_take_turns || !is_pipe(kind); });
    return kinds;
}

bool carries_datagrams(shared_kind kind) {
    return kind == shared_kind::datagrams || kind == shared_kind::packets;
}

// A datagram socket's input never ends; every other kind's ends when its writer closes.
bool ends(shared_kind kind) {
    return kind != shared_kind::datagrams;
}

// One input that the runs share (`read`, which each inherits) and its writer's end.
struct shared_input {
    int read = -1;
    int write = -1;
    std::string folder;  // a FIFO's

    shared_input() = default;
    shared_input(const shared_input&) = delete;
    shared_input& operator=(const shared_input&) = delete;
    ~shared_input() {
        close_writer();
        if (read >= 0) {
            ::close(read);
        }
        if (!folder.empty()) {
            ::unlink((folder + "/fifo").c_str());
            ::rmdir(folder.c_str());
        }
    }
    void close_writer() {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

void make_socket_pair(shared_input& input, int type) {
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        fail_setup("socketpair");
    }
    input.read = ends[0];
    input.write = ends[1];
}

void make_tcp_connection(shared_input& input) {
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto* const named = reinterpret_cast<sockaddr*>(&address);
    if (listening < 0 || ::bind(listening, named, size) != 0 || ::listen(listening, 1) != 0 ||
        ::getsockname(listening, named, &size) != 0) {
        fail_setup("a listening TCP socket");
    }
    input.write = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (input.write < 0 || ::connect(input.write, named, size) != 0) {
        fail_setup("connect");
    }
    input.read = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listening);
    if (input.read < 0) {
        fail_setup("accept");
    }
}

void make_fifo(shared_input& input) {
    std::string folder = ::testing::TempDir() + "shared-input-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr) {
        fail_setup("mkdtemp");
    }
    input.folder = folder;
    const std::string path = folder + "/fifo";
    // A FIFO opened for reading alone waits for a writer, unless it need not.
    if (::mkfifo(path.c_str(), 0600) != 0 ||
        (input.read = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0 ||
        (input.write = ::open(path.c_str(), O_WRONLY | O_CLOEXEC)) < 0 ||
        ::fcntl(input.read, F_SETFL, 0) != 0) {
        fail_setup("a FIFO");
    }
}

void make(shared_input& input, shared_kind kind) {
    switch (kind) {
        case shared_kind::pipe: {
            std::array<int, 2> ends{};
            if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
                fail_setup("pipe");
            }
            input.read = ends[0];
            input.write = ends[1];
            return;
        }
        case shared_kind::fifo:
            return make_fifo(input);
        case shared_kind::unix_stream:
            return make_socket_pair(input, SOCK_STREAM);
        case shared_kind::tcp:
            return make_tcp_connection(input);
        case shared_kind::datagrams:
            return make_socket_pair(input, SOCK_DGRAM);
        case shared_kind::packets:
            return make_socket_pair(input, SOCK_SEQPACKET);
    }
}

// Sends `piece` as one write: one datagram, where the input carries them.
void send_piece(const shared_input& input, std::string_view piece) {
    if (::write(input.write, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
        fail_setup("write");
    }
}

// The bytes queued in the input (in a datagram socket, the next datagram's).
int queued(const shared_input& input) {
    int bytes = 0;
    if (::ioctl(input.read, FIONREAD, &bytes) != 0) {
        fail_setup("FIONREAD");
    }
    return bytes;
}

// What is left in the input once every run has gone, without waiting for more.
std::string unread(const shared_input& input) {
    if (::fcntl(input.read, F_SETFL, O_NONBLOCK) != 0) {
        fail_setup("O_NONBLOCK");
    }
    std::string rest;
    std::array<char, 256> buffer{};
    for (ssize_t got = 0; (got = ::read(input.read, buffer.data(), buffer.size())) > 0;) {
        rest.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return rest;
}

// A run started on the shared input, its standard output and error gathered in one pipe.
struct started_run {
    int pid = -1;
    int output = -1;
};

// How a run is started, where not as the program alone.
struct run_options {
    std::vector<std::string> wrapper;  // a program that starts it (strace), with its arguments
    bool (*in_child)() = nullptr;      // what its process does first; false fails the start
    bool output_blocked = false;       // its output has room for the prompt and no more
};

// What fills a blocked output, before the prompt.
constexpr char filler = '.';

// Fills the pipe that `write_end` writes so that only the prompt fits.
void leave_room_for_the_prompt(int write_end) {
    constexpr int one_page = 4096;
    if (::fcntl(write_end, F_SETPIPE_SZ, one_page) != one_page) {
        fail_setup("F_SETPIPE_SZ");
    }
    const std::string fill(one_page - prompt.size(), filler);
    if (::write(write_end, fill.data(), fill.size()) != static_cast<ssize_t>(fill.size())) {
        fail_setup("write");
    }
}

started_run start_run(const shared_input& input, const run_options& options = {}) {
    std::array<int, 2> output{};
    if (::pipe2(output.data(), O_CLOEXEC) != 0) {
        fail_setup("pipe");
    }
    if (options.output_blocked) {
        leave_room_for_the_prompt(output[1]);
    }
    std::vector<std::string> words = options.wrapper;
    words.push_back(program_path());
    std::vector<char*> arguments;
    arguments.reserve(words.size() + 1);
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    const int pid = ::fork();
    if (pid < 0) {
        fail_setup("fork");
    }
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        if (::dup2(input.read, STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0 ||
            ::dup2(output[1], STDERR_FILENO) < 0 ||
            (options.in_child != nullptr && !options.in_child())) {
            std::_Exit(126);
        }
        ::execvp(arguments[0], arguments.data());
        std::_Exit(127);
    }
    ::close(output[1]);
    return {pid, output[0]};
}

struct finished_run {
    std::string output;  // its standard output and error, the prompt taken off
    int status;          // 128 + the signal's number where one ended it
};

// Gathers what the run writes until it ends; a run still going after `limit` is killed, and
// its status says so.
finished_run finish(const started_run& run, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The program writes no NUL: this reads until its output ends.
    std::string output = read_until(run.output, std::string_view("\0", 1), limit);
    ::close(run.output);
    int status = 0;
    while (::waitpid(run.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(run.pid, SIGKILL);
            ::waitpid(run.pid, &status, 0);
            return {output, -1};
        }
        std::this_thread::sleep_for(1ms);
    }
    output.erase(0, output.find_first_not_of(filler));
    if (output.starts_with(prompt)) {
        output.erase(0, prompt.size());
    }
    return {output, WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status)};
}

// Fields of /proc/PID/stat, counted from 1 as proc(5) counts them, from the state on.
std::vector<std::string> process_status(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::vector<std::string> fields{"", "", ""};  // the process's number and its name
    std::string field;
    for (std::istringstream rest(line.substr(line.rfind(')') + 2)); rest >> field;) {
        fields.push_back(field);
    }
    return fields;
}

// The processor time the process has taken, in clock ticks: utime and stime.
long cpu_ticks(int pid) {
    const std::vector<std::string> fields = process_status(pid);
    return fields.size() > 15 ? std::stol(fields[14]) + std::stol(fields[15]) : -1;
}

// Waits until the process sleeps, as one blocked in a call does; false if it does not soon.
bool sleeps(int pid, char state = 'S') {
    for (int tries = 0; tries < 500; ++tries) {
        if (const std::vector<std::string> fields = process_status(pid);
            fields.size() > 3 && fields[3][0] == state) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::string answer_for(std::string_view year) {
    return "Dated this 1st day of January, 20" + std::string(year.size() < 2 ? "0" : "") +
           std::string(year) + ".\n";
}

// How the writer sends the runs' dates, each "1/1/YEAR": all in one write, equal bytes at
// several places; or each split in two writes, the year's write ending in its line break (so
// that each date lies in datagrams of its own), back to back or with pauses between them.
enum class payload { one_write, split, paused };

struct round_outcome {
    std::vector<std::string> answers;  // each run's, sorted
    std::vector<int> statuses;         // sorted
    std::string rest;
};

round_outcome one_round(shared_kind kind, payload shape, int runs,
                        const std::vector<std::string>& years) {
    shared_input input;
    make(input, kind);
    std::vector<started_run> started;
    started.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        started.push_back(start_run(input));
    }
    // Let the runs reach their wait, so that the writes find them waiting together.
    std::this_thread::sleep_for(10ms);
    if (shape == payload::one_write && !carries_datagrams(kind)) {
        std::string all;
        for (const std::string& year : years) {
            all += "\n1/1/" + year;
        }
        send_piece(input, all + "\n");
    } else {
        for (const std::string& year : years) {
            for (const std::string& piece : {std::string("\n1/1"), "/" + year + "\n"}) {
                send_piece(input, piece);
                if (shape == payload::paused) {
                    std::this_thread::sleep_for(15ms);
                }
            }
        }
    }
    input.close_writer();
    round_outcome outcome;
    for (const started_run& run : started) {
        const finished_run finished = finish(run);
        outcome.answers.push_back(finished.output);
        outcome.statuses.push_back(finished.status);
    }
    std::sort(outcome.answers.begin(), outcome.answers.end());
    std::sort(outcome.statuses.begin(), outcome.statuses.end());
    outcome.rest = unread(input);
    return outcome;
}

constexpr int rounds = 6;

TEST(SharedInput, EveryDateIsAnsweredOnceByOneOfTheRunsThatWaitForIt) {
    const struct {
        const char* what;
        payload shape;
        int runs;
        std::vector<std::string> years;
    } cases[] = {
        {"two runs, equal bytes in one write", payload::one_write, 2, {"1", "12"}},
        {"three runs, equal bytes in one write", payload::one_write, 3, {"1", "12", "121"}},
        {"two runs, dates split across writes", payload::split, 2, {"1", "12"}},
        {"three runs, dates split across writes", payload::split, 3, {"1", "12", "121"}},
        {"two runs, a writer that pauses", payload::paused, 2, {"1", "12"}},
        {"three runs, a writer that pauses", payload::paused, 3, {"1", "12", "121"}},
        {"three runs for two dates", payload::one_write, 3, {"1", "12"}},
    };
    for (const shared_kind kind : kinds_taking_turns()) {
        for (const auto& row : cases) {
            const bool input_ends_for_one = row.runs > static_cast<int>(row.years.size());
            if (input_ends_for_one && !ends(kind)) {
                continue;  // the run without a date would wait for ever
            }
            SCOPED_TRACE(std::string(name_of(kind)) + ": " + row.what);
            std::vector<std::string> expected_answers;
            std::vector<int> expected_statuses;
            for (const std::string& year : row.years) {
                expected_answers.push_back(answer_for(year));
                expected_statuses.push_back(0);
            }
            if (input_ends_for_one) {
                expected_answers.push_back(no_date);
                expected_statuses.push_back(1);
            }
            std::sort(expected_answers.begin(), expected_answers.end());
            std::sort(expected_statuses.begin(), expected_statuses.end());
            // What the last date leaves: its line break, unless a datagram held it or a run
            // without a date read it, looking for one.
            const std::string expected_rest =
                carries_datagrams(kind) || input_ends_for_one ? "" : "\n";
            int exact = 0;
            for (int round = 0; round < rounds; ++round) {
                const round_outcome got = one_round(kind, row.shape, row.runs, row.years);
                EXPECT_EQ(got.answers, expected_answers) << "round " << round;
                EXPECT_EQ(got.statuses, expected_statuses) << "round " << round;
                EXPECT_EQ(got.rest, expected_rest) << "round " << round;
                exact += static_cast<int>(got.answers == expected_answers &&
                                          got.statuses == expected_statuses &&
                                          got.rest == expected_rest);
            }
            std::printf("%s, %s: %d of %d rounds exactly once\n", name_of(kind), row.what, exact,
                        rounds);
        }
    }
}

// A run that holds the turn and waits for the byte that ends its date, and another that waits
// for the turn behind it.
struct holder_and_waiter {
    started_run holder;
    started_run waiter;
};

// Whether a socket's peek offset can be set here: qemu's user-mode emulation refuses it.
bool peek_offsets_settable() {
    static const bool settable = [] {
        std::array<int, 2> ends{};
        if (::socketpair(AF_UNIX, SOCK_DGRAM, 0, ends.data()) != 0) {
            fail_setup("socketpair");
        }
        const int offset = 0;
        const bool set =
            ::setsockopt(ends[0], SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset) == 0;
        ::close(ends[0]);
        ::close(ends[1]);
        return set;
    }();
    return settable;
}

// Whether the run's reading holds what it looked at for its next look, rather than consuming
// each look: the POSIX-only layer has no wait for bytes past those a socket holds, and where no
// peek offset can be set there is none to step past a datagram with.
bool looks_held(shared_kind kind) {
    return pipes_take_turns && (!carries_datagrams(kind) || peek_offsets_settable());
}

// A socket's peek offset (SO_PEEK_OFF), -1 where it is switched off.
int peek_offset(const shared_input& input) {
    int offset = -2;
    socklen_t size = sizeof offset;
    if (::getsockopt(input.read, SOL_SOCKET, SO_PEEK_OFF, &offset, &size) != 0) {
        fail_setup("SO_PEEK_OFF");
    }
    return offset;
}

// Whether the process has made its watch of the input, which it makes after a look that found
// its date unsettled.
bool has_a_watch(int pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd/";
    for (int fd = 3; fd < 16; ++fd) {
        std::array<char, 64> target{};
        const ssize_t got =
            ::readlink((folder + std::to_string(fd)).c_str(), target.data(), target.size());
        if (got > 0 &&
            std::string_view(target.data(), static_cast<std::size_t>(got)).find("eventpoll") !=
                std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Whether the run holds what it looked at: on its watch of the input, or at a datagram socket
// with its peek offset past the `held` bytes of the datagrams.
bool holds_its_look(const started_run& run, const shared_input& input, shared_kind kind, int held) {
    return carries_datagrams(kind) ? peek_offset(input) == held : has_a_watch(run.pid);
}

// Waits until the run has looked at the input's `held` bytes and waits for more: it has consumed
// what it looked at, or holds it and waits past it.
bool waits_past_its_look(const started_run& run, const shared_input& input, shared_kind kind,
                         int held) {
    for (int tries = 0; tries < 500; ++tries) {
        if (looks_held(kind) ? holds_its_look(run, input, kind, held) && sleeps(run.pid)
                             : queued(input) == 0 && sleeps(run.pid)) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

holder_and_waiter holder_and_waiter_on(shared_input& input, shared_kind kind) {
    const std::string looked = "\n1/1/1";
    send_piece(input, looked);
    holder_and_waiter runs{start_run(input), {}};
    EXPECT_TRUE(waits_past_its_look(runs.holder, input, kind, static_cast<int>(looked.size())))
        << "the holder did not look";
    runs.waiter = start_run(input);
    EXPECT_TRUE(sleeps(runs.waiter.pid));
    // A slow start-up (under an emulator) may sleep on its way to the turn.
    std::this_thread::sleep_for(100ms);
    return runs;
}

// Stop and continue signals decide who holds the turn: while the holder is stopped, the byte
// that ends its date arrives, and then another date. The run that waits for the turn touches
// neither, and uses no processor time while it waits; continued, the holder answers its date.
// What a run that waits may take of the processor in a second: nothing, but that an emulator's
// own threads are charged a tick now and then; a run that spins takes a hundred.
constexpr long idle_ticks = program_is_emulated ? 2 : 0;

TEST(SharedInput, ARunWaitsForTheTurnWhileItsHolderIsStopped) {
    for (const shared_kind kind : kinds_taking_turns()) {
        SCOPED_TRACE(name_of(kind));
        shared_input input;
        make(input, kind);
        const holder_and_waiter runs = holder_and_waiter_on(input, kind);
        const long holder_ticks = cpu_ticks(runs.holder.pid);
        const long waiter_ticks = cpu_ticks(runs.waiter.pid);
        std::this_thread::sleep_for(1s);
        EXPECT_LE(cpu_ticks(runs.holder.pid) - holder_ticks, idle_ticks) << "the holder, waiting";
        EXPECT_LE(cpu_ticks(runs.waiter.pid) - waiter_ticks, idle_ticks)
            << "the run waiting for the turn";
        std::printf("%s: over a second of waiting, the holder took %ld ticks, the waiter %ld\n",
                    name_of(kind), cpu_ticks(runs.holder.pid) - holder_ticks,
                    cpu_ticks(runs.waiter.pid) - waiter_ticks);

        ::kill(runs.holder.pid, SIGSTOP);
        EXPECT_TRUE(sleeps(runs.holder.pid, 'T'));
        send_piece(input, "\n");
        send_piece(input, "1/1/2\n");
        const int sent = queued(input);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(queued(input), sent) << "the waiter took bytes while the holder was stopped";
        EXPECT_EQ(::waitpid(runs.waiter.pid, nullptr, WNOHANG), 0) << "the waiter ended";
        ::kill(runs.holder.pid, SIGCONT);
        input.close_writer();

        const finished_run holder = finish(runs.holder);
        const finished_run waiter = finish(runs.waiter);
        EXPECT_EQ(holder.output, answer_for("1"));
        EXPECT_EQ(holder.status, 0);
        EXPECT_EQ(waiter.output, answer_for("2"));
        EXPECT_EQ(waiter.status, 0);
        EXPECT_EQ(unread(input), carries_datagrams(kind) ? "" : "\n");
    }
}

TEST(SharedInput, ARunKilledWhileItHoldsTheTurnLetsTheNextRunHaveIt) {
    for (const shared_kind kind : kinds_taking_turns()) {
        SCOPED_TRACE(name_of(kind));
        shared_input input;
        make(input, kind);
        const holder_and_waiter runs = holder_and_waiter_on(input, kind);
        ::kill(runs.holder.pid, SIGKILL);
        EXPECT_EQ(finish(runs.holder).status, 128 + SIGKILL);
        send_piece(input, "\n1/1/2\n");
        input.close_writer();
        // The holder's date stays whole, but where the run consumed what it looked at.
        const finished_run waiter = finish(runs.waiter);
        EXPECT_EQ(waiter.output, answer_for(looks_held(kind) ? "1" : "2"));
        EXPECT_EQ(waiter.status, 0);
    }
}

// A socket shut down for the reader, by its writer (which keeps its end open) or on the
// reading side, ends the input: the run neither waits nor spins.
TEST(SharedInput, ASocketShutDownEitherWayEndsTheInput) {
    const struct {
        const char* what;
        shared_kind kind;
        bool writer_shuts;  // otherwise the reading side is shut down
    } cases[] = {
        {"sequenced-packet socket, its writer shut down for writing", shared_kind::packets, true},
        {"sequenced-packet socket, shut down for reading", shared_kind::packets, false},
        {"datagram socket, shut down for reading", shared_kind::datagrams, false},
        {"unix stream socket, its writer shut down for writing", shared_kind::unix_stream, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        shared_input input;
        make(input, row.kind);
        ::shutdown(row.writer_shuts ? input.write : input.read,
                   row.writer_shuts ? SHUT_WR : SHUT_RD);
        const started_run started = start_run(input);
        if (!sleeps(started.pid, 'Z')) {
            const long ticks = cpu_ticks(started.pid);
            std::this_thread::sleep_for(1s);
            ADD_FAILURE() << "still going after 5 s, and took " << cpu_ticks(started.pid) - ticks
                          << " clock ticks of the next second";
        }
        const finished_run run = finish(started, 1s);
        EXPECT_EQ(run.output, no_date);
        EXPECT_EQ(run.status, 1);
    }
}

const std::string answer_for_christmas = "Dated this 25th day of December, 2014.\n";

// Another program's peek offset on the socket would make a peek start past unconsumed bytes:
// the run switches it off, and puts it back lowered by what it consumed, as the kernel lowers it
// at a read, never below 0; one switched off stays so. At a datagram socket the run sets an
// offset of its own to step past the datagrams of a date split across them, and puts back the
// other program's all the same.
TEST(SharedInput, APeekOffsetOnTheSocketIsPutBackLessWhatTheRunConsumed) {
    if (!pipes_take_turns) {
        GTEST_SKIP() << "skipped, because POSIX defines no peek offset for the POSIX-only layer";
    }
    const struct {
        std::string date;  // consumed whole, and what follows stays
        std::string answer;
    } dates[] = {
        {"1/1/1", answer_for("1")},
        {"12/25/14", answer_for_christmas},
    };
    const std::string next = "8/1/20\n";
    for (const shared_kind kind :
         {shared_kind::unix_stream, shared_kind::datagrams, shared_kind::packets}) {
        for (const int offset : {-1, 0, 5, 12}) {
            for (const auto& row : dates) {
                SCOPED_TRACE(std::string(name_of(kind)) + ": " + row.date + " with the offset at " +
                             std::to_string(offset));
                shared_input input;
                make(input, kind);
                if (::setsockopt(input.read, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset) !=
                    0) {
                    GTEST_SKIP() << "skipped, because the socket takes no peek offset here";
                }
                // A datagram's line break goes with it.
                const std::size_t consumed =
                    row.date.size() + static_cast<std::size_t>(carries_datagrams(kind));
                if (carries_datagrams(kind)) {
                    send_piece(input, row.date.substr(0, row.date.size() - 1));
                    send_piece(input, row.date.substr(row.date.size() - 1) + "\n");
                    send_piece(input, next);
                } else {
                    send_piece(input, row.date + "\n" + next);
                }
                input.close_writer();
                const finished_run run = finish(start_run(input));
                EXPECT_EQ(run.output, row.answer);
                EXPECT_EQ(peek_offset(input),
                          offset < 0 ? -1 : std::max(offset - static_cast<int>(consumed), 0));
                EXPECT_EQ(unread(input), carries_datagrams(kind) ? next : "\n" + next);
            }
        }
    }
}

// An empty datagram that another reader has peeked at is stepped past by any later peek at an
// offset, so the run's looks do not see it, though its consume takes it with the date's
// datagrams: the datagrams after it still fit where they are consumed, a longer one where a
// shorter was looked at, and the date is answered whole.
TEST(SharedInput, ADatePastAnEmptyDatagramAnotherReaderPeekedAtIsAnsweredWhole) {
    if (!peek_offsets_settable()) {
        GTEST_SKIP() << "skipped, because no peek offset can be set here to peek past a datagram";
    }
    for (const shared_kind kind : {shared_kind::datagrams, shared_kind::packets}) {
        SCOPED_TRACE(name_of(kind));
        shared_input input;
        make(input, kind);
        for (const std::string_view piece : {"1", "", "2/25", "/", "14\n", "1/1/1\n"}) {
            send_piece(input, piece);
        }
        // Past "1", the peek gives the empty datagram, which is then peeked.
        char byte = 0;
        for (const int offset : {1, -1}) {
            ASSERT_EQ(::setsockopt(input.read, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset), 0);
            if (offset >= 0) {
                ASSERT_EQ(::recv(input.read, &byte, 1, MSG_PEEK), 0);
            }
        }
        EXPECT_EQ(finish(start_run(input)).output, answer_for_christmas);
        EXPECT_EQ(finish(start_run(input)).output, answer_for("1"));
    }
}

// The offset is put back before the turn is given up: the next run takes it as it finds it, the
// moment it has the turn. strace holds the holder in its call that puts the offset back, while
// the next run waits for the turn.
TEST(SharedInput, ThePeekOffsetIsPutBackBeforeTheNextRunHasTheTurn) {
    if (!pipes_take_turns) {
        GTEST_SKIP() << "skipped, because POSIX defines no peek offset for the POSIX-only layer";
    }
    if (program_is_emulated) {
        GTEST_SKIP() << "skipped, because strace would see the emulator's calls";
    }
    shared_input input;
    make(input, shared_kind::unix_stream);
    constexpr int offset = 12;
    ASSERT_EQ(::setsockopt(input.read, SOL_SOCKET, SO_PEEK_OFF, &offset, sizeof offset), 0);
    send_piece(input, "1/1/1\n1/1/2\n");
    // The first setsockopt switches the offset off as the turn is taken; the second puts it back.
    const started_run holder = start_run(input, {{"strace", "-o", "/dev/null", "-e",
                                                  "inject=setsockopt:delay_enter=500000:when=2"}});
    bool consumed = false;
    for (int tries = 0; tries < 500 && !consumed; ++tries) {
        consumed = queued(input) == 7;
        std::this_thread::sleep_for(2ms);
    }
    if (!consumed) {
        ASSERT_NE(finish(holder).status, 127) << "strace is needed: apt-get install strace";
        FAIL() << "the holder did not consume its date";
    }
    const finished_run next = finish(start_run(input));
    const finished_run first = finish(holder);
    // A leak checker cannot work under strace, and says so after the answer.
    EXPECT_TRUE(first.output.starts_with(answer_for("1"))) << first.output;
    EXPECT_EQ(next.output, answer_for("2"));
    // 12, less the holder's 5 bytes and the next run's 6.
    EXPECT_EQ(peek_offset(input), 1);
    EXPECT_EQ(unread(input), "\n");
}

// A run killed while it waits for the rest of its date, by a signal it does not catch, has
// consumed none of it: for every cut of the date (after each of its bytes) the next run answers
// the whole date. Also where blanks before the date fill the input and the look with the part
// written: the blanks may go, the part may not. At a datagram socket each byte before the cut
// is a datagram of its own, with an empty one after the first, so that the run has stepped past
// every one of them when it is killed.
TEST(SharedInput, ARunKilledPartWayThroughItsDateLeavesTheDateWhole) {
    if (!pipes_take_turns) {
        GTEST_SKIP() << "skipped, because the POSIX-only layer consumes a socket's looks (the "
                        "README says what a kill costs there)";
    }
    const std::string date = "12/25/14";
    constexpr std::size_t a_full_look = std::size_t{64} * 1024;  // and a pipe's default size
    for (const shared_kind kind : kinds_taking_turns()) {
        if (!looks_held(kind)) {
            std::printf("%s: skipped, because no peek offset can be set here\n", name_of(kind));
            continue;
        }
        for (const auto& [signal, fills_a_look] :
             {std::pair{SIGKILL, false}, {SIGTERM, false}, {SIGKILL, true}}) {
            if (fills_a_look && carries_datagrams(kind)) {
                continue;  // blanks and the date's part in one datagram go together
            }
            int whole = 0;
            for (std::size_t cut = 1; cut <= date.size(); ++cut) {
                SCOPED_TRACE(std::string(name_of(kind)) + ", " + ::strsignal(signal) + ", after " +
                             (fills_a_look ? "blanks and " : "") + date.substr(0, cut));
                shared_input input;
                make(input, kind);
                if (carries_datagrams(kind)) {
                    for (std::size_t byte = 0; byte < cut; ++byte) {
                        send_piece(input, date.substr(byte, 1));
                        if (byte == 0) {
                            send_piece(input, "");
                        }
                    }
                } else {
                    send_piece(input, std::string(fills_a_look ? a_full_look - cut : 0, '\n') +
                                          date.substr(0, cut));
                }
                const started_run killed = start_run(input);
                EXPECT_TRUE(waits_past_its_look(killed, input, kind, static_cast<int>(cut)));
                ::kill(killed.pid, signal);
                EXPECT_EQ(finish(killed).status, 128 + signal);
                send_piece(input, date.substr(cut) + "\n");
                input.close_writer();
                const finished_run next = finish(start_run(input));
                EXPECT_EQ(next.output, answer_for_christmas);
                whole += static_cast<int>(next.output == answer_for_christmas);
            }
            std::printf("%s, %s%s: the next run answered the whole date after %d of %zu cuts\n",
                        name_of(kind), ::strsignal(signal), fills_a_look ? ", after blanks" : "",
                        whole, date.size());
        }
    }
}

// A file's looks leave its offset, which moves once, over the date: a run killed before any of
// its calls has consumed nothing or the whole date, and the next run on the same open file
// answers the date or the next.
TEST(SharedInput, ARunKilledAtAnyCallOnAFileLeavesItsDateWholeOrConsumesIt) {
    if (program_is_emulated) {
        GTEST_SKIP() << "skipped, because strace would count the emulator's calls";
    }
    if (program_makes_calls_of_its_runtime) {
        GTEST_SKIP() << "skipped, because strace would count the thread checker's calls";
    }
    shared_input nothing;
    nothing.read = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (finish(start_run(nothing, {{"strace", "-o", "/dev/null", "--"}})).status == 127) {
        FAIL() << "strace is needed: apt-get install strace";
    }
    // A name of its own: suites of other builds run this test at the same time.
    std::string path = ::testing::TempDir() + "kill-on-a-file-XXXXXX";
    const int made = ::mkstemp(path.data());
    ASSERT_GE(made, 0) << "mkstemp: " << std::strerror(errno);
    ::close(made);
    std::ofstream(path) << "12/25/14\n1/1/1\n";
    // strace kills with SIGKILL as the call is entered, and SIGTERM ends the run as it returns.
    const struct {
        const char* call;
        int when;
        std::string next_answers_after_kill;
        std::string next_answers_after_term;
    } rows[] = {
        {"lseek", 1, answer_for_christmas, answer_for_christmas},  // the offset asked
        {"pread64", 1, answer_for_christmas, answer_for_christmas},
        {"lseek", 2, answer_for_christmas, answer_for("1")},  // the offset moved
        {"write", 2, answer_for("1"), answer_for("1")},       // the answer
    };
    for (const int signal : {SIGKILL, SIGTERM}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(::strsignal(signal)) + " at " + row.call + " number " +
                         std::to_string(row.when));
            shared_input input;
            input.read = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            // 32-bit x86's C library moves the offset with _llseek.
            const std::string inject = std::string("inject=/^(_l)?") + row.call +
                                       "$:signal=" + std::to_string(signal) +
                                       ":when=" + std::to_string(row.when);
            const finished_run killed =
                finish(start_run(input, {{"strace", "-o", "/dev/null", "-e", inject}}));
            EXPECT_NE(killed.status, 0) << killed.output;
            EXPECT_EQ(finish(start_run(input)).output, signal == SIGKILL
                                                           ? row.next_answers_after_kill
                                                           : row.next_answers_after_term);
        }
    }
    ::unlink(path.c_str());
}

// At a datagram or sequenced-packet socket the datagrams that a date lies in are consumed in one
// call (recvmmsg(2)), which waits for nothing: strace kills the run with SIGKILL as that call is
// entered, and the next run answers the whole date; SIGTERM ends the run as the call returns,
// with the date consumed whole. There is no second call to kill the run at. (A kill within the
// call, which the kernel may end early, is not aimed at: doc/design.md says what it costs.)
TEST(SharedInput, ARunKilledAtItsDatagramConsumeLeavesItsDateWholeOrConsumesIt) {
    if (!pipes_take_turns) {
        GTEST_SKIP() << "skipped, because the POSIX-only layer consumes a datagram a call (the "
                        "README says what a kill costs there)";
    }
    if (program_is_emulated) {
        GTEST_SKIP() << "skipped, because strace would count the emulator's calls";
    }
    const struct {
        int signal;
        int when;
        bool killed;
        std::string next_answers;
    } rows[] = {
        {SIGKILL, 1, true, answer_for_christmas},
        {SIGTERM, 1, true, answer_for("1")},
        {SIGKILL, 2, false, answer_for("1")},
    };
    for (const shared_kind kind : {shared_kind::datagrams, shared_kind::packets}) {
        if (!looks_held(kind)) {
            std::printf("%s: skipped, because no peek offset can be set here\n", name_of(kind));
            continue;
        }
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(name_of(kind)) + ", " + ::strsignal(row.signal) +
                         " at recvmmsg number " + std::to_string(row.when));
            shared_input input;
            make(input, kind);
            for (const std::string_view piece : {"1", "2/25", "", "/14", "\n", "1/1/1\n"}) {
                send_piece(input, piece);
            }
            // A 32-bit C library makes the call by its 64-bit time's name.
            const std::string inject =
                "inject=/^recvmmsg(_time64)?$:signal=" + std::to_string(row.signal) +
                ":when=" + std::to_string(row.when);
            const finished_run first =
                finish(start_run(input, {{"strace", "-o", "/dev/null", "-e", inject}}));
            ASSERT_NE(first.status, 127) << "strace is needed: apt-get install strace";
            if (row.killed) {
                EXPECT_NE(first.status, 0) << first.output;
            } else {
                // A leak checker cannot work under strace, and says so after the answer.
                EXPECT_TRUE(first.output.starts_with(answer_for_christmas)) << first.output;
            }
            EXPECT_EQ(finish(start_run(input)).output, row.next_answers);
        }
    }
}

const std::string consumed_by_another = "04-date: input consumed by another reader\n";

bool as_another_user() {
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

bool without_proc() {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

bool with_five_descriptors() {
    const rlimit five{5, 1024};
    return ::setrlimit(RLIMIT_NOFILE, &five) == 0;
}

// Whether `in_child` can be done here (another user, a mount of one's own need root), and a run
// so started answers a date alone (a sanitizer's run-time library cannot do without /proc).
bool can_do(bool (*in_child)()) {
    const int pid = ::fork();
    if (pid == 0) {
        std::_Exit(in_child() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return false;
    }
    shared_input input;
    make(input, shared_kind::pipe);
    send_piece(input, "1/1/1\n");
    input.close_writer();
    return finish(start_run(input, {{}, in_child, false})).output == answer_for("1");
}

// Where no turn can be had, or the limit on descriptors is tight, two runs on dates split
// across writes never answer a date that was not written, nor one date twice: the whole date is
// checked against what was consumed, and a run that finds otherwise refuses.
TEST(SharedInput, RunsWithoutATurnNeverAnswerADateNotWritten) {
    if (!pipes_take_turns) {
        GTEST_SKIP() << "skipped, because the POSIX-only layer reads a pipe a byte at a time";
    }
    const struct {
        const char* what;
        bool (*in_child)();
    } rows[] = {
        {"a pipe of another user", as_another_user},
        {"no /proc", without_proc},
        {"five descriptors", with_five_descriptors},
    };
    const std::vector<std::string> written{"Dated this 28th day of May, 2012.\n",
                                           "Dated this 1st day of June, 2013.\n"};
    constexpr int fallback_rounds = 20;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (!can_do(row.in_child)) {
            std::printf(
                "%s: skipped, because this user cannot set it up, or a run cannot answer "
                "under it\n",
                row.what);
            continue;
        }
        int both = 0;
        int refused = 0;
        for (int round = 0; round < fallback_rounds; ++round) {
            shared_input input;
            make(input, shared_kind::pipe);
            const std::array runs{start_run(input, {{}, row.in_child, false}),
                                  start_run(input, {{}, row.in_child, false})};
            std::this_thread::sleep_for(10ms);
            for (const char* piece : {"5/2", "8/12", "\n6/", "1/13\n"}) {
                send_piece(input, piece);
                std::this_thread::sleep_for(5ms);
            }
            input.close_writer();
            std::vector<std::string> answered;
            for (const started_run& run : runs) {
                const std::string output = finish(run).output;
                if (output == consumed_by_another || output == no_date) {
                    ++refused;
                } else {
                    EXPECT_NE(std::find(written.begin(), written.end(), output), written.end())
                        << "answered a date never written: " << output;
                    EXPECT_EQ(std::find(answered.begin(), answered.end(), output), answered.end())
                        << "answered one date twice: " << output;
                    answered.push_back(output);
                }
            }
            both += static_cast<int>(answered.size() == 2);
        }
        std::printf("%s: %d of %d rounds answered both dates, %d refusals, no date not written\n",
                    row.what, both, fallback_rounds, refused);
    }
}

// A lock that the caller holds on the input (flock(1) on the FIFO or on the shell's descriptor,
// lockf on a socket) is no run's turn: the run does not wait for it.
TEST(SharedInput, ALockTheCallerHoldsIsNotWaitedFor) {
    const struct {
        const char* what;
        shared_kind kind;
        int (*lock)(const shared_input&);
    } rows[] = {
        {"flock of the shell's descriptor of a pipe", shared_kind::pipe,
         [](const shared_input& input) { return ::flock(input.read, LOCK_EX); }},
        {"flock of the shell's descriptor of a pipe by a process that has gone (flock 0)",
         shared_kind::pipe,
         [](const shared_input& input) {
             const int pid = ::fork();
             if (pid == 0) {
                 std::_Exit(::flock(input.read, LOCK_EX) == 0 ? 0 : 1);
             }
             int status = 0;
             return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                           : -1;
         }},
        {"flock of the FIFO by its name", shared_kind::fifo,
         [](const shared_input& input) {
             const int own = ::open((input.folder + "/fifo").c_str(), O_RDONLY | O_NONBLOCK);
             return own < 0 ? own : ::flock(own, LOCK_EX);  // held until the test ends
         }},
        {"lockf of a unix stream socket", shared_kind::unix_stream,
         [](const shared_input& input) { return ::lockf(input.read, F_LOCK, 0); }},
        {"lockf of a TCP connection", shared_kind::tcp,
         [](const shared_input& input) { return ::lockf(input.read, F_LOCK, 0); }},
    };
    for (const auto& row : rows) {
        if (is_pipe(row.kind) && !pipes_take_turns) {
            continue;
        }
        SCOPED_TRACE(row.what);
        shared_input input;
        make(input, row.kind);
        ASSERT_EQ(row.lock(input), 0);
        send_piece(input, "2/2/12\n");
        const auto started = std::chrono::steady_clock::now();
        const finished_run run = finish(start_run(input), 1s);
        EXPECT_EQ(run.output, "Dated this 2nd day of February, 2012.\n");
        std::printf("%s: answered in %lld ms\n", row.what,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
    }
}

// A holder gives up its turn before it writes its answer: one whose output is blocked keeps no
// other run waiting.
TEST(SharedInput, AHolderWhoseOutputIsBlockedKeepsNoOneWaiting) {
    for (const shared_kind kind : kinds_taking_turns()) {
        SCOPED_TRACE(name_of(kind));
        shared_input input;
        make(input, kind);
        send_piece(input, "1/1/1\n");
        send_piece(input, "1/1/2\n");
        const started_run holder = start_run(input, {{}, nullptr, true});
        ASSERT_TRUE(sleeps(holder.pid));
        std::this_thread::sleep_for(100ms);
        const finished_run next = finish(start_run(input), 1s);
        EXPECT_EQ(next.output, answer_for("2")) << "the next run waited for the blocked holder";
        EXPECT_EQ(finish(holder).output, answer_for("1"));
    }
}

// Where the input's writer has gone before the run, or a socket sends empty datagrams first,
// the date is answered as the C library reads it.
TEST(SharedInput, ReadsAsTheCLibraryWhereTheWriterWentOrSentNothingFirst) {
    const struct {
        const char* what;
        shared_kind kind;
        std::vector<std::string> pieces;
        bool writer_goes;
    } rows[] = {
        {"a FIFO whose writer has gone", shared_kind::fifo, {"7/19/14\n"}, true},
        {"two empty datagrams before the date",
         shared_kind::datagrams,
         {"", "", "7/19/14\n"},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (carries_datagrams(row.kind) && !pipes_take_turns) {
            continue;  // the POSIX-only layer takes a second empty datagram for the end
        }
        shared_input input;
        make(input, row.kind);
        for (const std::string& piece : row.pieces) {
            send_piece(input, piece);
        }
        if (row.writer_goes) {
            input.close_writer();
        }
        const finished_run run = finish(start_run(input), 1s);
        EXPECT_EQ(run.output, "Dated this 19th day of July, 2014.\n");
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// The kernel's behaviour that the reader depends on, modelled for one process: a read of a
// packet-mode pipe gives at most one packet and drops what does not fit, tee(2) copies packets
// as packets, a datagram socket's peek offset steps past whole datagrams, a canonical terminal
// gives at most one line per read, and a reader that finds a pipe, socket or terminal empty waits
// until its writer writes again. Another run reads a pipe or socket whenever this one holds no turn
// at it, unless the turn was refused to both.
#include "simulated_system.hpp"

#include "system/line_ends.hpp"
#include "system/system.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <unistd.h>
#include <utility>

namespace {

constexpr int copy_read_end = 3;
constexpr int copy_write_end = 4;
constexpr int watch_end = 5;

// Bytes in a pipe or socket: what was written and is unread, kept apart write by write where
// they are packets.
struct channel {
    std::deque<std::string> writes;
    bool packets = false;

    [[nodiscard]] bool empty() const { return writes.empty(); }

    // Consumes up to `size` bytes: one packet at most, whose rest is dropped when it does not fit.
    std::string consume(std::size_t size) {
        std::string consumed;
        while (!writes.empty() && consumed.size() < size) {
            std::string& front = writes.front();
            const std::size_t part = std::min(size - consumed.size(), front.size());
            consumed += front.substr(0, part);
            if (packets || part == front.size()) {
                writes.pop_front();
            } else {
                front.erase(0, part);
            }
            if (packets) {
                break;
            }
        }
        return consumed;
    }

    // The writes that the first `size` bytes lie in, the last one cut where `size` ends.
    [[nodiscard]] std::deque<std::string> front_writes(std::size_t size) const {
        std::deque<std::string> copied;
        for (const std::string& written : writes) {
            if (size == 0) {
                break;
            }
            copied.push_back(written.substr(0, size));
            size -= copied.back().size();
        }
        return copied;
    }
};

struct simulation {
    simulation_plan plan;
    std::size_t next_call = 0;
    std::size_t next_write = 0;
    std::string file;  // the whole input, for a file
    std::size_t file_offset = 0;
    channel input;  // what has arrived and is unread, elsewhere
    channel copy;   // the pipe that tee(2) copies into
    bool turn_held = false;
    bool turn_refused = false;
    // A datagram socket's peek offset (-1: off), the datagrams read so far, and those of them,
    // counted from the first written, that are empty and were peeked: a peek at an offset steps
    // past those, as Linux's does.
    int peek_offset = -1;
    std::size_t datagrams_read = 0;
    std::set<std::size_t> empty_peeked;
    std::size_t calls_made = 0;      // by the run now reading
    bool reading_datagrams = false;  // the last call read a datagram
    std::jmp_buf* death = nullptr;
};

simulation world;  // the one system, which every call of the interface asks

[[noreturn]] void impossible(const char* what) {
    std::fprintf(stderr, "the reader %s\n", what);
    std::abort();
}

// Each call that the run makes may be the one it is killed before, as the plan says. The reads
// that consume a date's datagrams, one each, follow one another with nothing to wait for (the
// plan's interrupted and not-ready reads aside): a kill that would come among them comes after
// them (the README says what such a kill costs).
void system_call(bool reads_a_datagram = false) {
    const bool among_reads = reads_a_datagram && world.reading_datagrams;
    world.reading_datagrams = reads_a_datagram;
    if (++world.calls_made >= world.plan.killed_before_call && world.plan.killed_before_call != 0 &&
        !among_reads && world.death != nullptr) {
        // NOLINTNEXTLINE(cert-err52-cpp): the reader is noexcept, as it is to a signal
        std::longjmp(*world.death, 1);
    }
}

// The writer makes its next writes, up to a pause; false when it has written everything and
// closed.
bool next_writes_arrive() {
    const std::size_t first = world.next_write;
    while (world.next_write < world.plan.writes.size()) {
        world.input.writes.push_back(world.plan.writes[world.next_write]);
        if (world.plan.pause_after[world.next_write++]) {
            break;
        }
    }
    return world.next_write != first;
}

// Whether the input has bytes now, after waiting for the writer where it is empty.
bool input_ready() {
    return !world.input.empty() || next_writes_arrive();
}

struct call_outcome {
    ssize_t fault;  // minus the error number, or 0 to go ahead
    std::size_t most;
};

bool has_turns() {
    switch (world.plan.kind) {
        case simulated_input::pipe:
        case simulated_input::packet_pipe:
        case simulated_input::socket:
        case simulated_input::datagram_socket:
            return true;
        case simulated_input::file:
        case simulated_input::terminal:
            break;
    }
    return false;
}

bool is_datagram_socket() {
    return world.plan.kind == simulated_input::datagram_socket;
}

// Consumes up to `size` bytes of the input; a datagram's read lowers the peek offset by its
// length.
std::string consume_input(std::size_t size) {
    if (is_datagram_socket() && !world.input.empty()) {
        const auto length = static_cast<int>(world.input.writes.front().size());
        world.peek_offset = world.peek_offset < 0 ? -1 : std::max(world.peek_offset - length, 0);
        world.empty_peeked.erase(world.datagrams_read++);
    }
    return world.input.consume(size);
}

// Another run, whose turn it is while this one holds none, consumes its bytes.
void another_run_consumes(std::size_t size) {
    if (has_turns() && !world.turn_held && !world.turn_refused && input_ready()) {
        static_cast<void>(consume_input(size));
    }
}

call_outcome next_call() {
    if (world.next_call == world.plan.calls.size()) {
        return {0, SIZE_MAX};
    }
    const std::uint8_t step = world.plan.calls[world.next_call++];
    const bool never_waits = world.plan.kind == simulated_input::file;
    if (step % 4 == 3) {
        another_run_consumes(static_cast<std::size_t>(step / 4 % 8 + 1));
    }
    switch (step % 4) {
        case 1:
            return {-EINTR, 0};
        case 2:
            return {never_waits ? 0 : -EAGAIN, SIZE_MAX};
        default:
            return {0, static_cast<std::size_t>(step / 4 + 1)};
    }
}

// What a peek or a tee gives when the plan's fault or the end of the input comes first.
std::optional<ssize_t> fault_or_end() {
    if (const call_outcome call = next_call(); call.fault != 0) {
        return call.fault;
    }
    if (!input_ready()) {
        return 0;
    }
    return std::nullopt;
}

ssize_t give(void* buffer, const std::string& bytes) {
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<ssize_t>(bytes.size());
}

ssize_t read_input(void* buffer, std::size_t size, std::size_t most) {
    switch (world.plan.kind) {
        case simulated_input::file: {
            const std::string bytes = world.file.substr(world.file_offset, std::min(size, most));
            world.file_offset += bytes.size();
            return give(buffer, bytes);
        }
        case simulated_input::pipe:
        case simulated_input::packet_pipe:
        case simulated_input::datagram_socket:
            return input_ready() ? give(buffer, consume_input(size)) : 0;
        case simulated_input::socket:
            // Where the run may be killed, a read takes all it asks for that is there, as a
            // socket's does with nothing to wait for: a short one would split the consume.
            return input_ready() ? give(buffer, consume_input(world.plan.killed_before_call != 0
                                                                  ? size
                                                                  : std::min(size, most)))
                                 : 0;
        case simulated_input::terminal: {
            if (!input_ready()) {
                return 0;
            }
            // Canonical: no read goes past a line feed or the end-of-line character, where one
            // is set: the kernel's rule, kept apart from the reader's that the fuzzer checks.
            const std::string& front = world.input.writes.front();
            const auto ends_line = [](char byte) {
                return byte == '\n' || (byte != '\0' && byte == world.plan.terminal_eol);
            };
            const auto line_end = std::ranges::find_if(front, ends_line);
            const std::size_t line = world.plan.terminal_raw || line_end == front.end()
                                         ? front.size()
                                         : static_cast<std::size_t>(line_end - front.begin()) + 1;
            return give(buffer, consume_input(std::min(size, line)));
        }
    }
    return -EBADF;
}

}  // namespace

void simulate(simulation_plan plan) {
    world = simulation{};
    world.plan = std::move(plan);
    world.input.packets = world.plan.kind == simulated_input::packet_pipe ||
                          world.plan.kind == simulated_input::datagram_socket;
    world.copy.packets = world.input.packets;
    if (world.plan.kind == simulated_input::file) {
        for (const std::string& written : world.plan.writes) {
            world.file += written;
        }
    }
}

run_outcome run_reader() {
    std::jmp_buf death;
    world.calls_made = 0;
    world.death = &death;
    // No object the reader makes has a destructor to skip: the jump leaves its frames as a
    // signal ends a process.
    if (setjmp(death) != 0) {  // NOLINT(cert-err52-cpp): as longjmp's
        world.death = nullptr;
        world.plan.killed_before_call = 0;
        world.turn_held = false;
        world.copy.writes.clear();
        return {true, {}};
    }
    const read_result read = read_date(0);
    world.death = nullptr;
    return {false, read};
}

std::string unread_input() {
    if (world.plan.kind == simulated_input::file) {
        return world.file.substr(world.file_offset);
    }
    std::string unread;
    for (const std::string& written : world.input.writes) {
        unread += written;
    }
    for (std::size_t i = world.next_write; i < world.plan.writes.size(); ++i) {
        unread += world.plan.writes[i];
    }
    return unread;
}

namespace sys {

ssize_t read(int fd, void* buffer, std::size_t size) noexcept {
    system_call(fd == STDIN_FILENO && is_datagram_socket());
    if (fd == copy_read_end) {
        if (world.copy.empty()) {
            impossible("reads an empty copy pipe, which would wait for ever");
        }
        return give(buffer, world.copy.consume(size));
    }
    if (fd != STDIN_FILENO) {
        return -EBADF;
    }
    const call_outcome call = next_call();
    return call.fault != 0 ? call.fault : read_input(buffer, size, call.most);
}

ssize_t read_at(int fd, void* buffer, std::size_t size, off_t offset) noexcept {
    system_call();
    if (fd != STDIN_FILENO || world.plan.kind != simulated_input::file) {
        return -ESPIPE;
    }
    const call_outcome call = next_call();
    if (call.fault != 0) {
        return call.fault;
    }
    const auto from = std::min(static_cast<std::size_t>(offset), world.file.size());
    return give(buffer, world.file.substr(from, std::min(size, call.most)));
}

ssize_t write(int /*fd*/, const void* /*data*/, std::size_t size) noexcept {
    return static_cast<ssize_t>(size);
}

ssize_t peek(int fd, void* buffer, std::size_t size) noexcept {
    system_call();
    if (fd != STDIN_FILENO || world.plan.kind != simulated_input::socket) {
        return -ENOTSOCK;
    }
    if (const std::optional<ssize_t> stopped = fault_or_end()) {
        return *stopped;
    }
    std::string seen;
    for (const std::string& written : world.input.front_writes(size)) {
        seen += written;
    }
    return give(buffer, seen);
}

ssize_t peek_datagram(int fd, void* buffer, std::size_t size) noexcept {
    system_call();
    if (fd != STDIN_FILENO || !is_datagram_socket()) {
        return -ENOTSOCK;
    }
    if (const std::optional<ssize_t> stopped = fault_or_end()) {
        return *stopped;
    }
    // At an offset, the datagrams it covers are stepped past, and empty ones that were peeked;
    // where it goes past all that came, the peek waits for the writer.
    for (;;) {
        std::size_t index = 0;
        std::size_t within = 0;
        if (world.peek_offset >= 0) {
            auto offset = static_cast<std::size_t>(world.peek_offset);
            for (; index < world.input.writes.size(); ++index) {
                const std::size_t length = world.input.writes[index].size();
                if (offset < length ||
                    (offset == 0 && !world.empty_peeked.contains(world.datagrams_read + index))) {
                    break;
                }
                offset -= length;
            }
            within = offset;
        }
        if (index == world.input.writes.size()) {
            if (next_writes_arrive()) {
                continue;
            }
            return 0;  // the writer has shut its end
        }
        const std::string& datagram = world.input.writes[index];
        const std::string rest = datagram.substr(within);
        const std::size_t given = std::min(size, rest.size());
        give(buffer, rest.substr(0, given));
        if (datagram.empty()) {
            world.empty_peeked.insert(world.datagrams_read + index);
        }
        if (world.peek_offset >= 0) {
            world.peek_offset += static_cast<int>(given);
        }
        return static_cast<ssize_t>(rest.size());
    }
}

// A system whose layer copies no pipe reads pipes as one whose pipes refuse tee(2) does.
ssize_t tee(int in, int out, std::size_t size) noexcept {
    system_call();
    const bool pipes =
        world.plan.kind == simulated_input::pipe || world.plan.kind == simulated_input::packet_pipe;
    if (in != STDIN_FILENO || out != copy_write_end || !pipes || !world.plan.tee_allowed) {
        return -EINVAL;
    }
    if (const std::optional<ssize_t> stopped = fault_or_end()) {
        return *stopped;
    }
    std::size_t copied = 0;
    for (std::string& written : world.input.front_writes(size)) {
        copied += written.size();
        world.copy.writes.push_back(std::move(written));
    }
    return static_cast<ssize_t>(copied);
}

off_t lseek(int fd, off_t offset, int whence) noexcept {
    system_call();
    if (fd != STDIN_FILENO || world.plan.kind != simulated_input::file ||
        (whence != SEEK_CUR && whence != SEEK_SET)) {
        return -ESPIPE;
    }
    const auto moved = (whence == SEEK_CUR ? static_cast<off_t>(world.file_offset) : 0) + offset;
    if (moved < 0) {
        return -EINVAL;
    }
    world.file_offset = static_cast<std::size_t>(moved);
    return moved;
}

int fstat(int fd, struct stat& status) noexcept {
    if (fd != STDIN_FILENO) {
        return -EBADF;
    }
    status = {};
    switch (world.plan.kind) {
        case simulated_input::file:
            status.st_mode = S_IFREG;
            break;
        case simulated_input::pipe:
        case simulated_input::packet_pipe:
            status.st_mode = S_IFIFO;
            break;
        case simulated_input::socket:
        case simulated_input::datagram_socket:
            status.st_mode = S_IFSOCK;
            break;
        case simulated_input::terminal:
            status.st_mode = S_IFCHR;
            break;
    }
    return 0;
}

bool is_terminal(int fd) noexcept {
    return fd == STDIN_FILENO && world.plan.kind == simulated_input::terminal;
}

bool same_terminal(int a, int b) noexcept {
    return a == b && is_terminal(a);
}

bool carries_datagrams(int fd) noexcept {
    return fd == STDIN_FILENO && world.plan.kind == simulated_input::datagram_socket;
}

bool datagrams_ended(int fd, std::size_t held) noexcept {
    const bool written_all = world.next_write == world.plan.writes.size();
    std::size_t queued = 0;
    for (const std::string& datagram : world.input.writes) {
        queued += datagram.size();
    }
    return carries_datagrams(fd) && written_all && queued <= held;
}

bool tells_datagrams_end() noexcept {
    return true;
}

int terminal_line_ends(int fd, line_ends& ends) noexcept {
    if (!is_terminal(fd)) {
        return -ENOTTY;
    }
    ends = sys::line_ends_of(!world.plan.terminal_raw, false,
                             static_cast<unsigned char>(world.plan.terminal_eol), 0, 0);
    return 0;
}

int pipe(std::array<int, 2>& ends) noexcept {
    system_call();
    if (!world.plan.descriptors_spare) {
        return -EMFILE;
    }
    ends = {copy_read_end, copy_write_end};
    return 0;
}

// The copy takes whatever is copied into it.
int match_pipe_size(int /*copy*/, int /*input*/) noexcept {
    system_call();
    return 0;
}

bool is_full(int /*write_end*/) noexcept {
    return false;
}

int lift_descriptor_limit() noexcept {
    return -EPERM;  // "no descriptor to spare" is the hard limit's
}

int close(int /*fd*/) noexcept {
    return 0;
}

int wait_for(int /*fd*/, short /*events*/) noexcept {
    system_call(world.reading_datagrams);  // between a consume's reads, as a retry of one
    return 0;  // the writer writes while the reader waits: the next call finds it
}

int watch_for_more(int fd) noexcept {
    system_call();
    return fd == STDIN_FILENO && has_turns() ? watch_end : -EINVAL;
}

// The writer writes while the reader waits: the next look finds it, or all was written.
int wait_for_more(int watch, int /*milliseconds*/) noexcept {
    system_call();
    if (watch != watch_end) {
        return -EBADF;
    }
    return next_writes_arrive() ? 0 : 1;
}

int take_turn(int fd, mode_t type, turn& taken) noexcept {
    system_call();
    taken = {};
    if (fd != STDIN_FILENO || !has_turns() || !(S_ISFIFO(type) || S_ISSOCK(type))) {
        return -EINVAL;
    }
    // A pipe's turn takes a descriptor of its own.
    if (S_ISFIFO(type) && !world.plan.descriptors_spare) {
        world.turn_refused = true;
        return -EMFILE;
    }
    world.turn_held = true;
    taken.held = true;
    // A peek offset that an earlier run left is switched off for the turn.
    taken.peek_offset = std::exchange(world.peek_offset, -1);
    return 0;
}

int step_past_datagrams(int fd, turn& held_turn, std::size_t held) noexcept {
    system_call();
    if (fd != STDIN_FILENO || !is_datagram_socket() || !world.plan.peek_offset || !held_turn.held) {
        return -ENOPROTOOPT;
    }
    world.peek_offset = static_cast<int>(held);
    held_turn.stepped = true;
    return 0;
}

void give_turn(int /*fd*/, const turn& taken, std::size_t consumed) noexcept {
    system_call();
    if (!taken.held) {
        return;
    }
    // Put back less what the run consumed, as the kernel would have lowered it.
    if (const int old = taken.peek_offset; old < 0 && taken.stepped) {
        world.peek_offset = -1;
    } else if (old >= 0) {
        world.peek_offset =
            consumed >= static_cast<std::size_t>(old) ? 0 : old - static_cast<int>(consumed);
    }
    world.turn_held = false;
}

}  // namespace sys

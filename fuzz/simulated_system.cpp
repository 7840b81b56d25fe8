// SPDX-License-Identifier: MIT
// The kernel's behaviour that the reader depends on, modelled for one process, at the calls that
// each system layer makes itself: a read of a packet-mode pipe gives at most one packet and drops
// what does not fit, tee(2) copies packets as packets, a canonical terminal gives at most one
// line per read, a socket's peek offset steps past whole datagrams, a consume of datagrams takes
// those queued in one call, and a reader that finds a pipe, socket or terminal empty waits until
// its writer writes again. Descriptors, the locks of descriptions and records, a socket's peek
// offset and the /proc files that name processes and locks are modelled as far as the turn asks
// of them. Another run reads a pipe or socket whenever this one holds no turn at it and it could
// take one.
#include "simulated_system.hpp"

#include "system/raw_calls.hpp"
#include "system/system.hpp"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <string_view>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Bytes in a pipe or socket: what was written and is unread, kept apart write by write where
// they are packets.
struct channel {
    std::deque<std::string> writes;
    bool packets = false;

    [[nodiscard]] bool empty() const { return writes.empty(); }

    [[nodiscard]] std::size_t size() const {
        std::size_t bytes = 0;
        for (const std::string& written : writes) {
            bytes += written.size();
        }
        return bytes;
    }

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

// A socket's peek offset (SO_PEEK_OFF) as Linux keeps it: off (-1) until it is set; a peek starts
// there and moves it past what it gave, and a read moves it back by what it consumed. Datagrams
// wholly before the offset are stepped past, and an empty one at the offset once it was peeked.
// Every peek at the socket sees its bytes through this.
struct peek_offset_model {
    int offset = -1;
    // The datagrams read so far, and those of them, counted from the first written, that are
    // empty and were peeked.
    std::size_t datagrams_read = 0;
    std::set<std::size_t> empty_peeked;

    [[nodiscard]] std::size_t start() const {
        return offset < 0 ? 0 : static_cast<std::size_t>(offset);
    }

    // What a peek of up to `size` bytes of a stream sees.
    [[nodiscard]] std::string in_stream(const channel& queued, std::size_t size) const {
        std::string bytes;
        for (const std::string& written : queued.writes) {
            bytes += written;
        }
        return bytes.substr(std::min(start(), bytes.size()), size);
    }

    // The datagram that a peek sees, by its place in the queue: up to `size` of its bytes from
    // the offset on, and its length from there; none where the offset is past all that came.
    struct seen_datagram {
        std::size_t index;
        std::string bytes;
        std::size_t length;
    };
    [[nodiscard]] std::optional<seen_datagram> in_datagrams(const channel& queued,
                                                            std::size_t size) const {
        std::size_t skip = start();
        for (std::size_t index = 0; index < queued.writes.size(); ++index) {
            const std::string& datagram = queued.writes[index];
            const bool stepped_past = offset >= 0 && skip >= datagram.size() &&
                                      (skip != 0 || empty_peeked.contains(datagrams_read + index));
            if (stepped_past) {
                skip -= datagram.size();
                continue;
            }
            return seen_datagram{index, datagram.substr(skip, size), datagram.size() - skip};
        }
        return std::nullopt;
    }

    void peeked(std::size_t bytes) {
        if (offset >= 0) {
            offset += static_cast<int>(bytes);
        }
    }

    void peeked(const seen_datagram& seen) {
        if (seen.length == 0) {
            empty_peeked.insert(datagrams_read + seen.index);
        }
        peeked(seen.bytes.size());
    }

    // `bytes` consumed, in `datagrams` whole datagrams where the socket carries them.
    void consumed(std::size_t bytes, std::size_t datagrams) {
        if (offset >= 0) {
            offset =
                bytes >= static_cast<std::size_t>(offset) ? 0 : offset - static_cast<int>(bytes);
        }
        for (; datagrams != 0; --datagrams) {
            empty_peeked.erase(datagrams_read++);
        }
    }
};

// What a descriptor of the run's names.
enum class opened : std::uint8_t {
    nothing,    // free
    input,      // standard input's description, which the run shares with its caller
    own_input,  // a description of the input pipe of the run's own
    output,     // standard output and error, which take what they are given
    copy_read,  // the ends of the pipe that tee(2) copies into
    copy_write,
    watch,          // a watch for more bytes at the input
    proc_text,      // a file of /proc, read from `offset`
    proc_directory  // a process's folder of /proc
};

struct descriptor {
    opened what = opened::nothing;
    std::string text;
    std::size_t offset = 0;
};

// The processes that /proc shows: the run, started by a shell that a login started, and another
// run beside it.
constexpr int init_process = 1;
constexpr int login_process = 10;
constexpr int shell_process = 100;
constexpr int run_process = 1000;
constexpr int other_run_process = 1001;
constexpr int gone_process = 4242;
const std::map<int, std::pair<const char*, int>> processes = {
    {init_process, {"init", 0}},
    {login_process, {"login", init_process}},
    {shell_process, {"sh", login_process}},
    {run_process, {"04-date", shell_process}},
    {other_run_process, {"04-date", shell_process}},
};

// The input's device and inode, by which /proc/locks names its locks: a minor number past 9
// shows that it is written in hex.
const dev_t input_device = makedev(0, 0x1c);
constexpr ino_t input_inode = 4711;

// A description lock of the input pipe is held by one description at a time: standard input's,
// one of the run's own (by its descriptor) or the other run's.
constexpr int other_run_description = -2;
constexpr int no_description = -1;

struct simulation {
    simulation_plan plan;
    std::size_t next_call = 0;
    std::size_t next_write = 0;
    std::string file;  // the whole input, for a file
    std::size_t file_offset = 0;
    channel input;  // what has arrived and is unread, elsewhere
    channel copy;   // the pipe that tee(2) copies into
    std::vector<descriptor> descriptors;
    // The lock that is in the way of the run's turn, until its holder gives it up.
    lock_holder in_the_way = lock_holder::none;
    int locked_description = no_description;
    int lock_holder_process = 0;
    bool run_holds_record_lock = false;
    peek_offset_model peek;
    std::size_t calls_made = 0;      // by the run now reading
    std::size_t calls_at_input = 0;  // by the run now reading
    std::jmp_buf* death = nullptr;
};

simulation world;  // the one system, which every call of the interface asks

[[noreturn]] void impossible(const char* what) {
    std::fprintf(stderr, "the reader %s\n", what);
    std::abort();
}

// Each call that the run makes may be the one it is killed before, as the plan says.
void system_call() {
    if (++world.calls_made >= world.plan.killed_before_call && world.plan.killed_before_call != 0 &&
        world.death != nullptr) {
        // NOLINTNEXTLINE(cert-err52-cpp): the reader is noexcept, as it is to a signal
        std::longjmp(*world.death, 1);
    }
}

bool is_pipe() {
    return world.plan.kind == simulated_input::pipe ||
           world.plan.kind == simulated_input::packet_pipe;
}

bool is_socket() {
    return world.plan.kind == simulated_input::socket ||
           world.plan.kind == simulated_input::datagram_socket;
}

bool has_turns() {
    return is_pipe() || is_socket();
}

// Every stream socket has a peek offset; a datagram socket where the plan says.
bool has_peek_offset() {
    return world.plan.kind == simulated_input::socket ||
           (world.plan.kind == simulated_input::datagram_socket && world.plan.peek_offset);
}

descriptor* described(int fd) {
    if (fd < 0 || static_cast<std::size_t>(fd) >= world.descriptors.size() ||
        world.descriptors[static_cast<std::size_t>(fd)].what == opened::nothing) {
        return nullptr;
    }
    return &world.descriptors[static_cast<std::size_t>(fd)];
}

bool is_input(int fd) {
    const descriptor* found = described(fd);
    return found != nullptr && (found->what == opened::input || found->what == opened::own_input);
}

// The lowest free descriptor, as the kernel gives it, or -EMFILE where none can be opened.
int open_descriptor(opened what, std::string text = {}) {
    if (!world.plan.descriptors_spare) {
        return -EMFILE;
    }
    const auto free = std::find_if(world.descriptors.begin(), world.descriptors.end(),
                                   [](const descriptor& d) { return d.what == opened::nothing; });
    const auto fd = free - world.descriptors.begin();
    if (free == world.descriptors.end()) {
        world.descriptors.emplace_back();
    }
    world.descriptors[static_cast<std::size_t>(fd)] = {what, std::move(text), 0};
    return static_cast<int>(fd);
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

bool written_all() {
    return world.next_write == world.plan.writes.size();
}

// Whether the input has bytes now, after waiting for the writer where it is empty.
bool input_ready() {
    return !world.input.empty() || next_writes_arrive();
}

// Consumes from the input, as any reader does: a socket's peek offset moves back by what went.
std::string consume_input(std::size_t size) {
    const std::size_t bytes = world.input.size();
    const std::size_t writes = world.input.writes.size();
    std::string consumed = world.input.consume(size);
    world.peek.consumed(bytes - world.input.size(),
                        world.input.packets ? writes - world.input.writes.size() : 0);
    return consumed;
}

bool run_holds_turn() {
    return world.run_holds_record_lock || (world.locked_description != no_description &&
                                           world.locked_description != other_run_description &&
                                           world.lock_holder_process == run_process);
}

// Another run could take its turn now: nothing holds it, and a pipe's takes a descriptor.
bool another_could_take_turn() {
    return has_turns() && world.in_the_way == lock_holder::none && !run_holds_turn() &&
           (is_socket() || world.plan.descriptors_spare);
}

// The other run that held its turn consumes its writes, once they have come, and gives it up.
void other_turn_ends() {
    if (world.in_the_way != lock_holder::another_run) {
        return;
    }
    while (world.input.writes.size() < world.plan.other_run_writes && next_writes_arrive()) {
    }
    for (std::size_t i = 0; i < world.plan.other_run_writes && !world.input.empty(); ++i) {
        // A read of an empty datagram takes it, whatever its size.
        static_cast<void>(
            consume_input(std::max<std::size_t>(world.input.writes.front().size(), 1)));
    }
    world.in_the_way = lock_holder::none;
    world.locked_description = no_description;
    world.lock_holder_process = 0;
}

// Another run, whose turn it is while this one holds none, consumes its bytes.
void another_run_consumes(std::size_t size) {
    if (another_could_take_turn() && input_ready()) {
        static_cast<void>(consume_input(size));
    }
}

struct call_outcome {
    ssize_t fault;  // minus the error number, or 0 to go ahead
    std::size_t most;
};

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

// A call at the input: the other run that holds its turn consumes by this run's second one.
call_outcome call_at_input() {
    system_call();
    if (++world.calls_at_input == 2) {
        other_turn_ends();
    }
    return next_call();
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
            const auto line_end = std::find_if(front.begin(), front.end(), ends_line);
            const std::size_t line = world.plan.terminal_raw || line_end == front.end()
                                         ? front.size()
                                         : static_cast<std::size_t>(line_end - front.begin()) + 1;
            return give(buffer, consume_input(std::min(size, line)));
        }
    }
    return -EBADF;
}

// A wait for a lock is interrupted where the plan's next call says so.
bool wait_interrupted() {
    return next_call().fault == -EINTR;
}

// What the other holder of a lock does while the run waits for it: the other run gives it up at
// the end of its turn; a caller that waits for the run, or a lock that no one gives up, never.
int wait_for_lock_in_the_way() {
    if (wait_interrupted()) {
        return -EINTR;
    }
    if (world.in_the_way != lock_holder::another_run) {
        impossible("waits for ever for a lock of its input that no one gives up while it waits");
    }
    other_turn_ends();
    return 0;
}

// The lines of /proc/locks: the input's locks, beside locks of other files, one of them with the
// input's inode on another device.
std::string proc_locks() {
    std::string text =
        "1: POSIX  ADVISORY  WRITE 77 08:01:1234 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 78 08:01:4711 0 EOF\n";
    const auto line = [&text](const char* kind, int process, const char* range) {
        std::array<char, 128> formatted{};
        std::snprintf(formatted.data(), formatted.size(),
                      "3: %s  ADVISORY  WRITE %d %02x:%02x:%lu %s\n", kind, process,
                      major(input_device), minor(input_device),
                      static_cast<unsigned long>(input_inode), range);
        text += formatted.data();
    };
    constexpr const char* turn_range = "2147483632 2147483632";
    if (world.lock_holder_process != 0 && is_pipe()) {
        line("FLOCK", world.lock_holder_process, "0 EOF");
    } else if (world.lock_holder_process != 0) {
        line("POSIX", world.lock_holder_process,
             world.in_the_way == lock_holder::another_run ? turn_range : "0 EOF");
    }
    if (world.run_holds_record_lock) {
        line("POSIX", run_process, turn_range);
    }
    return text;
}

// A file of /proc by its path: a process's folder or its stat, the locks, or a descriptor's
// entry, which opens a pipe afresh.
int open_in_proc(std::string_view path) {
    constexpr std::string_view proc = "/proc/";
    constexpr std::string_view own_descriptor = "/proc/self/fd/0";
    if (path == own_descriptor) {
        return is_pipe() ? open_descriptor(opened::own_input) : -ENXIO;
    }
    if (path == "/proc/locks") {
        return open_descriptor(opened::proc_text, proc_locks());
    }
    if (path.substr(0, proc.size()) != proc) {
        return -ENOENT;
    }
    path.remove_prefix(proc.size());
    int pid = 0;
    for (; !path.empty() && path.front() >= '0' && path.front() <= '9'; path.remove_prefix(1)) {
        pid = pid * 10 + (path.front() - '0');
    }
    const auto process = processes.find(pid);
    if (process == processes.end()) {
        return -ENOENT;
    }
    if (path.empty()) {
        return open_descriptor(opened::proc_directory);
    }
    if (path != "/stat") {
        return -ENOENT;
    }
    std::array<char, 96> stat{};
    std::snprintf(stat.data(), stat.size(), "%d (%s) S %d %d %d 0 -1 4194304\n", pid,
                  process->second.first, process->second.second, pid, pid);
    return open_descriptor(opened::proc_text, stat.data());
}

// The process that holds the lock in the way, as /proc/locks names it; 0: none.
int holder_process(lock_holder holder) {
    switch (holder) {
        case lock_holder::none:
            break;
        case lock_holder::another_run:
            return other_run_process;
        case lock_holder::parent:
            return shell_process;
        case lock_holder::grandparent:
            return login_process;
        case lock_holder::taker_gone:
            return gone_process;
    }
    return 0;
}

void dies() {
    for (std::size_t fd = STDERR_FILENO + 1; fd < world.descriptors.size(); ++fd) {
        static_cast<void>(sys::close(static_cast<int>(fd)));
    }
    world.run_holds_record_lock = false;
    world.copy.writes.clear();
}

}  // namespace

void simulate(simulation_plan plan) {
    world = simulation{};
    world.plan = std::move(plan);
    world.input.packets = world.plan.kind == simulated_input::packet_pipe ||
                          world.plan.kind == simulated_input::datagram_socket;
    world.copy.packets = world.input.packets;
    world.descriptors = {{opened::input, {}, 0}, {opened::output, {}, 0}, {opened::output, {}, 0}};
    if (world.plan.kind == simulated_input::file) {
        for (const std::string& written : world.plan.writes) {
            world.file += written;
        }
    }
    world.in_the_way = world.plan.in_the_way;
    world.lock_holder_process = holder_process(world.in_the_way);
    // The caller's lock is of standard input's description, which the run shares; a socket's
    // locks are of records.
    if (is_pipe() && world.in_the_way != lock_holder::none) {
        world.locked_description =
            world.in_the_way == lock_holder::another_run ? other_run_description : STDIN_FILENO;
    }
    if (has_peek_offset()) {
        world.peek.offset = world.plan.others_peek_offset;
    }
}

run_outcome run_reader() {
    std::jmp_buf death;
    world.calls_made = 0;
    world.calls_at_input = 0;
    world.death = &death;
    // No object the reader makes has a destructor to skip: the jump leaves its frames as a
    // signal ends a process.
    if (setjmp(death) != 0) {  // NOLINT(cert-err52-cpp): as longjmp's
        world.death = nullptr;
        world.plan.killed_before_call = 0;
        dies();
        other_turn_ends();
        return {true, {}};
    }
    const read_result read = read_date(0);
    world.death = nullptr;
    other_turn_ends();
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

int peek_offset_left() {
    return world.peek.offset;
}

namespace sys {

ssize_t read(int fd, void* buffer, std::size_t size) noexcept {
    descriptor* const found = described(fd);
    if (found == nullptr) {
        return -EBADF;
    }
    switch (found->what) {
        case opened::input:
        case opened::own_input: {
            const call_outcome call = call_at_input();
            return call.fault != 0 ? call.fault : read_input(buffer, size, call.most);
        }
        case opened::copy_read:
            system_call();
            if (world.copy.empty()) {
                impossible("reads an empty copy pipe, which would wait for ever");
            }
            return give(buffer, world.copy.consume(size));
        case opened::proc_text: {
            const std::string part = found->text.substr(found->offset, size);
            found->offset += part.size();
            return give(buffer, part);
        }
        case opened::proc_directory:
            return -EISDIR;
        case opened::nothing:
        case opened::output:
        case opened::copy_write:
        case opened::watch:
            break;
    }
    return -EBADF;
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
    if (!is_input(fd) || world.plan.kind != simulated_input::socket) {
        return -ENOTSOCK;
    }
    if (const call_outcome call = call_at_input(); call.fault != 0) {
        return call.fault;
    }
    std::string seen;
    while ((seen = world.peek.in_stream(world.input, size)).empty() && next_writes_arrive()) {
    }
    world.peek.peeked(seen.size());
    return give(buffer, seen);
}

ssize_t peek_datagram(int fd, void* buffer, std::size_t size) noexcept {
    if (!is_input(fd) || world.plan.kind != simulated_input::datagram_socket) {
        return -ENOTSOCK;
    }
    if (const call_outcome call = call_at_input(); call.fault != 0) {
        return call.fault;
    }
    std::optional<peek_offset_model::seen_datagram> seen;
    while (!(seen = world.peek.in_datagrams(world.input, size)) && next_writes_arrive()) {
    }
    if (!seen) {
        return 0;  // the writer has shut its end
    }
    world.peek.peeked(*seen);
    give(buffer, seen->bytes);
    return static_cast<ssize_t>(seen->length);
}

// As Linux's recvmmsg(2): the datagrams queued, up to one a buffer, in one call; at the end,
// every buffer an empty one. A kill comes before the call or after it: that the kernel may end
// the call early for one is not modelled (the README says what such a kill costs).
ssize_t consume_datagrams(int fd, std::span<iovec> into, std::span<std::size_t> lengths) noexcept {
    if (!is_input(fd) || world.plan.kind != simulated_input::datagram_socket) {
        return -ENOTSOCK;
    }
    if (const call_outcome call = call_at_input(); call.fault != 0) {
        return call.fault;
    }
    if (!input_ready()) {
        std::fill_n(lengths.begin(), into.size(), 0);
        return static_cast<ssize_t>(into.size());
    }
    std::size_t count = 0;
    for (; count < into.size() && !world.input.empty(); ++count) {
        const std::string datagram = consume_input(SIZE_MAX);
        lengths[count] = datagram.size();
        give(into[count].iov_base, datagram.substr(0, into[count].iov_len));
    }
    return static_cast<ssize_t>(count);
}

// A system whose layer copies no pipe reads pipes as one whose pipes refuse tee(2) does.
ssize_t tee(int in, int out, std::size_t size) noexcept {
    const descriptor* const copy = described(out);
    if (!is_input(in) || copy == nullptr || copy->what != opened::copy_write || !is_pipe() ||
        !world.plan.tee_allowed) {
        system_call();
        return -EINVAL;
    }
    if (const call_outcome call = call_at_input(); call.fault != 0) {
        return call.fault;
    }
    if (!input_ready()) {
        return 0;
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
    status.st_dev = input_device;
    status.st_ino = input_inode;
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
            status.st_rdev = makedev(136, 0);
            break;
    }
    return 0;
}

bool is_terminal(int fd) noexcept {
    return fd == STDIN_FILENO && world.plan.kind == simulated_input::terminal;
}

bool is_controlling_terminal(int fd) noexcept {
    return is_terminal(fd);
}

// A datagram socket is a SOCK_SEQPACKET one, whose peer's end poll(2) tells and of which FIONREAD
// counts all that is queued, as it counts no SOCK_DGRAM socket's.
int socket_type(int fd) noexcept {
    if (fd != STDIN_FILENO || !is_socket()) {
        return -ENOTSOCK;
    }
    return world.plan.kind == simulated_input::socket ? SOCK_STREAM : SOCK_SEQPACKET;
}

// The writer's end is shut once it has written everything.
int events_now(int fd, short events) noexcept {
    if (fd != STDIN_FILENO) {
        return -EBADF;
    }
    const int shut = written_all() ? POLLRDHUP | POLLIN : 0;
    const int ready = (world.input.empty() ? 0 : POLLIN) | shut;
    return ready & events;
}

short peer_shut_down_event() noexcept {
    return POLLRDHUP;
}

int queued_bytes(int fd) noexcept {
    if (fd != STDIN_FILENO || !has_turns()) {
        return -ENOTTY;
    }
    return static_cast<int>(world.input.size());
}

int read_terminal_modes(int fd, terminal_modes& modes) noexcept {
    if (!is_terminal(fd)) {
        return -ENOTTY;
    }
    modes = {!world.plan.terminal_raw, false, static_cast<unsigned char>(world.plan.terminal_eol),
             0, 0};
    return 0;
}

int pipe(std::array<int, 2>& ends) noexcept {
    system_call();
    const int read_end = open_descriptor(opened::copy_read);
    if (read_end < 0) {
        return read_end;
    }
    ends = {read_end, open_descriptor(opened::copy_write)};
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

// A description's lock goes with its last descriptor, which is this one.
int close(int fd) noexcept {
    descriptor* const found = described(fd);
    if (found == nullptr) {
        return -EBADF;
    }
    if (found->what == opened::input || found->what == opened::output) {
        return 0;  // the caller's too: never closed here
    }
    if (world.locked_description == fd) {
        world.locked_description = no_description;
        world.lock_holder_process = 0;
    }
    *found = {};
    return 0;
}

int wait_for(int /*fd*/, short /*events*/) noexcept {
    system_call();
    return 0;  // the writer writes while the reader waits: the next call finds it
}

int watch_for_more(int fd) noexcept {
    system_call();
    return is_input(fd) && has_turns() ? open_descriptor(opened::watch) : -EINVAL;
}

// The writer writes while the reader waits: the next look finds it, or all was written.
int wait_for_more(int watch, int /*milliseconds*/) noexcept {
    system_call();
    if (const descriptor* found = described(watch);
        found == nullptr || found->what != opened::watch) {
        return -EBADF;
    }
    return next_writes_arrive() ? 0 : 1;
}

int open_own_description(int fd) noexcept {
    system_call();
    return open_in_proc(path_of_description(fd).data());
}

int open_for_reading(const char* path) noexcept {
    return open_in_proc(path);
}

// Standard input's description is its caller's too: a lock that the caller holds there is the
// run's as well.
int lock_description(int fd, bool wait) noexcept {
    system_call();
    if (!is_input(fd) || !is_pipe()) {
        return -EINVAL;
    }
    if (world.locked_description != fd && world.locked_description != no_description) {
        if (!wait) {
            return -EWOULDBLOCK;
        }
        if (const int waited = wait_for_lock_in_the_way(); waited < 0) {
            return waited;
        }
    }
    if (world.locked_description != fd) {
        world.locked_description = fd;
        world.lock_holder_process = run_process;
    }
    return 0;
}

// The other run's lock is of the turn's byte, as the run's own; the caller's is of the whole
// socket.
int lock_record(int fd, short type, bool wait) noexcept {
    system_call();
    if (!is_input(fd) || !is_socket()) {
        return -EINVAL;
    }
    if (type == F_UNLCK) {
        world.run_holds_record_lock = false;
        return 0;
    }
    if (world.in_the_way != lock_holder::none) {
        if (!wait) {
            return -EAGAIN;
        }
        if (const int waited = wait_for_lock_in_the_way(); waited < 0) {
            return waited;
        }
    }
    world.run_holds_record_lock = true;
    return 0;
}

int lock_in_the_way(int fd, record_lock& found) noexcept {
    if (!is_input(fd) || !is_socket()) {
        return -EINVAL;
    }
    switch (world.in_the_way) {
        case lock_holder::none:
            found = {F_UNLCK, 0, 0};
            break;
        case lock_holder::another_run:
            found = {F_WRLCK, turn_byte, 1};
            break;
        case lock_holder::parent:
        case lock_holder::grandparent:
        case lock_holder::taker_gone:
            found = {F_WRLCK, 0, 0};
            break;
    }
    return 0;
}

int parent_process() noexcept {
    return shell_process;
}

int peek_offset(int fd) noexcept {
    if (!is_input(fd) || !is_socket()) {
        return -ENOTSOCK;
    }
    return has_peek_offset() ? world.peek.offset : -ENOPROTOOPT;
}

int set_peek_offset(int fd, int offset) noexcept {
    system_call();
    if (!is_input(fd) || !is_socket()) {
        return -ENOTSOCK;
    }
    if (!has_peek_offset()) {
        return -ENOPROTOOPT;
    }
    world.peek.offset = offset < 0 ? -1 : offset;
    return 0;
}

}  // namespace sys

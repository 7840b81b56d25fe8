// SPDX-License-Identifier: MIT
// A simulated system, for the reader's fuzzer: standard input is a simulated file, pipe,
// packet-mode pipe, stream or datagram socket or terminal, whose bytes arrive in the writes its
// writer made and whose calls fail, are interrupted or find nothing ready where the plan says,
// and which another run of the program reads too, taking turns with it. It gives the calls that
// each system layer makes itself; the answers that every layer shares, the turn's among them,
// are the program's own.
#pragma once

#include "date_reader.hpp"

#include <cstdint>
#include <string>
#include <vector>

enum class simulated_input : std::uint8_t {
    file,
    pipe,
    packet_pipe,
    socket,
    datagram_socket,
    terminal,
    kMaxValue = terminal
};

// Who holds a lock of the input when the run asks for its turn.
enum class lock_holder : std::uint8_t {
    none,
    // Another run, in its turn: it consumes the first `other_run_writes` writes and gives the
    // turn up, by the time this run waits for it or else at this run's second call at the input.
    another_run,
    // The run's caller: its parent, or the parent's parent, holds a description lock of a pipe
    // (`flock 0`) or a record lock of a socket beside the turn's byte, and waits for the run.
    parent,
    grandparent,
    // A description lock of a pipe whose taker has gone: it stays while the description does.
    taker_gone,
    kMaxValue = taker_gone
};

struct simulation_plan {
    simulated_input kind;
    // The input as its writer wrote it: one packet each in a packet-mode pipe, one datagram each
    // (empty ones too) in a datagram socket. A file holds them all from the start; elsewhere,
    // when a reader finds nothing left, the writer writes the next ones up to a pause, and once
    // all are written it shuts its end.
    std::vector<std::string> writes;
    std::vector<bool> pause_after;  // for each write
    // Otherwise no descriptor can be opened (EMFILE): no copy of a pipe, no turn at one, no
    // watch for more.
    bool descriptors_spare;
    bool tee_allowed;  // otherwise tee(2) fails with EINVAL, as under a seccomp filter
    // A terminal is canonical, its lines ending at a line feed or at `terminal_eol` (0: none),
    // or raw, handing over a carriage return for Enter.
    bool terminal_raw;
    char terminal_eol;
    // A datagram socket has a peek offset (SO_PEEK_OFF), as Linux's have, by which the reader
    // steps past the datagrams it looked at; otherwise it looks at one datagram at a time. A
    // stream socket has one.
    bool peek_offset;
    int others_peek_offset;  // a socket's, as another program left it; -1: off
    lock_holder in_the_way;
    std::size_t other_run_writes;  // where another run holds its turn
    // What happens at each read, tee or peek in turn, and at each wait for a lock: 1 mod 4
    // interrupts it (EINTR), 2 mod 4 finds it not ready (EAGAIN); otherwise it goes ahead, a
    // file's or a socket's read giving at most byte / 4 + 1 bytes. At 3 mod 4 another run of the
    // program first consumes byte / 4 % 8 + 1 bytes of a pipe or socket (a datagram or packet at
    // most), where this run holds no turn at it and another run could take one. Calls after the
    // last entry go ahead in full.
    std::vector<std::uint8_t> calls;
    // The run dies (SIGKILL) before its system call of this number, counted from 1; 0: never.
    // Only calls that change what the system holds are counted: a death before a question is
    // one before the next such call.
    std::size_t killed_before_call;
};

// Makes standard input the plan's input, with nothing read yet.
void simulate(simulation_plan plan);

// Reads a date from standard input as one run of the program would; where the plan kills the
// run, the system gives up what it held (its descriptors and their locks, its record lock) and
// `killed` says so, and the next run is not killed.
struct run_outcome {
    bool killed;
    read_result read;
};
[[nodiscard]] run_outcome run_reader();

// What a next reader of standard input would get: all that no call has consumed.
[[nodiscard]] std::string unread_input();

// The socket's peek offset now, -1 where it has none.
[[nodiscard]] int peek_offset_left();

# SPDX-License-Identifier: MIT
# What the scenarios share, sourced by each: the program under test is "$P", and these make
# the inputs and faults that no plain shell can.
# shellcheck shell=sh
set -u

# A file of the scenario's own in "$scratch", removed when the scenario ends; the scenario's
# exit status stays its own.
make_scratch() {
    scratch=$(mktemp)
    trap 'rm -f "$scratch"' EXIT
}

# Faults that no real input makes cheaply are injected into the program's system calls.
need_strace() {
    command -v strace >/dev/null || { echo 'strace is missing' >&2; exit 127; }
    # The sanitizers' leak check cannot run under a tracer: the address sanitizer's, and the
    # leak checker's of its own.
    export ASAN_OPTIONS=detect_leaks=0 LSAN_OPTIONS=detect_leaks=0
}

# Writes each argument as one packet (a pipe in packet mode), "\n" as a line break; "wait"
# pauses a little instead.
write_packets() {
    perl -MFcntl -e 'fcntl(STDOUT, F_SETFL, O_DIRECT) or die "O_DIRECT: $!";
        for (@ARGV) { s/\\n/\n/g; $_ eq "wait" ? select(undef, undef, undef, 0.2)
                                               : syswrite(STDOUT, $_) }' "$@"
}

# Sets O_NONBLOCK on standard input's open file, which the program then shares.
leave_input_non_blocking() {
    perl -MFcntl -e 'fcntl(STDIN, F_SETFL, O_NONBLOCK) or die "O_NONBLOCK: $!"'
}

# Runs the arguments after "--" with standard input a socket of type $1 (stream, dgram or
# seqpacket), into which a writer of its own sends each argument before "--" as one write, "\n"
# as a line break ("wait" pauses a little instead), and then closes its end; gives the run's
# exit status. The writes before the first pause are in the socket before the run starts, so
# they must fit in its buffer. "shutdown" shuts the writer's end down for writing, and the
# socket is then kept open until the run ends. A datagram socket never ends: a run that misses
# its date there waits. The writer is waited for, and stops without a word where the run has
# gone before taking all it was sent, so that only the run says how it went, whenever it ends.
on_socket() {
    perl -MSocket -MErrno=EPIPE,ECONNREFUSED,ECONNRESET -e '
        my %type = (stream => SOCK_STREAM, dgram => SOCK_DGRAM, seqpacket => SOCK_SEQPACKET);
        socketpair(my $in, my $out, AF_UNIX, $type{shift @ARGV}, 0) or die "socketpair: $!";
        my @writes;
        while ((my $write = shift @ARGV) ne "--") { push @writes, $write }
        pipe(my $queued, my $queuing) or die "pipe: $!";
        defined(my $writer = fork) or die "fork: $!";
        if ($writer == 0) {
            close $in;
            close $queued;
            for (@writes) {
                s/\\n/\n/g;
                if ($_ eq "wait") {
                    close $queuing;
                    select(undef, undef, undef, 0.05);
                    next;
                }
                if ($_ eq "shutdown") { shutdown($out, SHUT_WR) or die "shutdown: $!"; next }
                next if defined send($out, $_, MSG_NOSIGNAL);
                exit if $!{EPIPE} || $!{ECONNREFUSED} || $!{ECONNRESET};
                die "send: $!";
            }
            exit;
        }
        close $queuing;
        sysread $queued, my $none, 1;
        close $out unless grep { $_ eq "shutdown" } @writes;
        defined(my $run = fork) or die "fork: $!";
        if ($run == 0) {
            open(STDIN, "<&", $in) or die "stdin: $!";
            close $in;
            exec {$ARGV[0]} @ARGV or die "exec: $!";
        }
        close $in;
        waitpid $run, 0;
        my $status = $?;
        waitpid $writer, 0;
        $? == 0 or die "the writer failed\n";
        exit($status & 127 ? 128 + ($status & 127) : $status >> 8)' "$@"
}

// SPDX-License-Identifier: MIT
// The program's own output stream: numbers as printf writes them, long texts, and failures.
#include "output_stream.hpp"

#include "written_through_pipe.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits>
#include <poll.h>
#include <string>
#include <thread>

namespace {

constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

// The precision is the least number of digits, without the sign: -3 with 2 gives "-03", and 0 with
// precision 0 gives no characters at all. The longest result here, int_min, takes 11 characters,
// so the array never cuts the text and size is its true length.
std::string printf_number(std::int32_t value, int digits) {
    std::array<char, 32> text{};
    const int size = std::snprintf(text.data(), text.size(), "%.*d", digits, value);
    return {text.data(), static_cast<std::size_t>(size)};
}

TEST(OutputStream, WritesNumbersAsPrintfDoesWithAPrecision) {
    const std::int32_t values[] = {0,   1,   -1, 5,    9,          10,      -10,    99,
                                   100, 123, -3, 2014, 1000000000, int_min, int_max};
    for (const std::int32_t value : values) {
        for (const int digits : {0, 1, 2, 5, 10}) {
            SCOPED_TRACE(std::to_string(value) + " with " + std::to_string(digits) + " digits");
            const std::string written = written_through_pipe([&](int fd) {
                output_stream out(fd);
                out.put_number(value, digits);
                EXPECT_EQ(out.flush(), 0);
            });
            EXPECT_EQ(written, printf_number(value, digits));
        }
    }
}

TEST(OutputStream, SendsTextsLongerThanItsBufferWholeAndInOrder) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    // 1000 is no multiple of 37 or 128, so those puts straddle the buffer's end at varying places
    // and finish with a short piece: 27 puts of 37 leave 1 byte. The last size hands over the
    // whole text in one put.
    for (const std::size_t put_size :
         {std::size_t{1}, std::size_t{37}, std::size_t{128}, text.size()}) {
        SCOPED_TRACE(put_size);
        const std::string written = written_through_pipe([&](int fd) {
            output_stream out(fd);
            for (std::size_t at = 0; at < text.size(); at += put_size) {
                out.put(std::string_view(text).substr(at, put_size));
            }
            EXPECT_EQ(out.flush(), 0);
        });
        EXPECT_EQ(written, text);
    }
}

TEST(OutputStream, ReportsTheFirstFailedWriteAtEveryFlush) {
    // This device opens normally but refuses every write with ENOSPC, so the failure comes from
    // writing.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const struct {
        std::string_view what;
        int fd;
        int error;
    } rows[] = {
        {"a full device", full, ENOSPC},
        {"a closed descriptor", -1, EBADF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        output_stream out(row.fd);
        out.put(std::string(300, 'x'));  // more than the buffer: a write fails inside put
        EXPECT_EQ(out.flush(), row.error);
        // A further put and flush must neither clear the error kept nor replace it.
        out.put("more");
        EXPECT_EQ(out.flush(), row.error);
    }
    ::close(full);
}

// EAGAIN must be waited out inside the stream, not reported: flush has to return 0 with the text
// delivered after the filler.
TEST(OutputStream, WaitsForANonBlockingOutputThatIsFull) {
    std::array<int, 2> ends{};
    ASSERT_EQ(::pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC), 0);
    std::string filler(4096, 'f');
    std::size_t filled = 0;
    // Writes until the pipe refuses more, counting what it took, so that the stream's own bytes
    // can be found after the filler.
    for (ssize_t put = 0; (put = ::write(ends[1], filler.data(), filler.size())) > 0;) {
        filled += static_cast<std::size_t>(put);
    }
    ASSERT_EQ(errno, EAGAIN);

    // The reader drains the pipe once the writer waits on it. A writer whose wait misses the
    // room made is woken, rather than left for ever: the reader closes its end, and the write
    // then fails.
    std::string drained;
    std::thread reader([&] {
        // Gives the main thread time to meet the full pipe before any room is made.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::array<char, 4096> buffer{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The 4 is the length of "last". The poll below gives up after 100 ms, so the deadline is
        // checked again even when nothing arrives.
        while (drained.size() < filled + 4 && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{ends[0], POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                const ssize_t got = ::read(ends[0], buffer.data(), buffer.size());
                if (got <= 0) {
                    break;
                }
                drained.append(buffer.data(), static_cast<std::size_t>(got));
            }
        }
        ::close(ends[0]);
    });
    // A write to the closed end then fails as a write, not by the signal.
    const auto default_action = std::signal(SIGPIPE, SIG_IGN);
    output_stream out(ends[1]);
    out.put("last");
    EXPECT_EQ(out.flush(), 0);
    // The reader thread appends to drained, so it must have ended before the text is compared, and
    // before SIGPIPE gets its old action back.
    reader.join();
    std::signal(SIGPIPE, default_action);
    ::close(ends[1]);
    EXPECT_EQ(drained.substr(filled), "last");
}

}  // namespace

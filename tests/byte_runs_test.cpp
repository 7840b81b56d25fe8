// SPDX-License-Identifier: MIT
// Runs measured many bytes at a time end exactly where the C library's classes of bytes end them,
// whatever the alignment, the length and the byte that ends them.
#include "byte_runs.hpp"

#include "byte_classes.hpp"

#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Every length through a few blocks of every form: the block that ends the run, the vectors and
// words after the last block, and the bytes after the last vector or word.
std::vector<std::size_t> short_runs() {
    std::vector<std::size_t> lengths(141);
    std::iota(lengths.begin(), lengths.end(), std::size_t{0});
    return lengths;
}

constexpr std::size_t alignments = 16;

// `length` members of the kind from `at`, each member in turn, so that each stands in every lane.
void fill_run(std::vector<char>& bytes, std::size_t at, std::size_t length,
              std::string_view members) {
    for (std::size_t i = 0; i < length; ++i) {
        bytes[at + i] = members[(at + i) % members.size()];
    }
}

TEST(ByteRuns, EndAtTheFirstByteOfAnotherKind) {
    constexpr std::size_t members_after = 64;  // a byte taken for a member would run into these
    const std::vector<std::size_t> lengths = short_runs();
    for (const measuring_form& form : measuring_forms()) {
        for (const kind_case& kind : kind_cases) {
            std::vector<char> bytes(alignments + lengths.back() + 1 + members_after);
            fill_run(bytes, 0, bytes.size(), kind.members);
            for (int end = 0; end < 256; ++end) {
                if (kind.belongs(static_cast<unsigned char>(end))) {
                    continue;
                }
                for (std::size_t offset = 0; offset < alignments; ++offset) {
                    for (const std::size_t length : lengths) {
                        char& ending = bytes[offset + length];
                        const char member = ending;
                        ending = static_cast<char>(end);
                        const std::size_t measured =
                            form.measure(kind.kind, {bytes.data() + offset, bytes.size() - offset});
                        ending = member;
                        if (measured != length) {
                            ADD_FAILURE() << kind.name << " measured " << form.name << ": "
                                          << measured << " for a run of " << length << " at offset "
                                          << offset << " ended by byte " << end;
                            return;
                        }
                    }
                }
            }
        }
    }
}

TEST(ByteRuns, RunToTheEndOfTheBytesAndNoFurther) {
    // Sized exactly, so that a read past the end shows under the address sanitizer.
    std::vector<std::size_t> lengths = short_runs();
    // One at a time: gcc 11 takes inserting a list here for an overflow.
    for (const std::size_t length : {4095U, 4096U, 4097U}) {  // across a page
        lengths.push_back(length);
    }
    for (const measuring_form& form : measuring_forms()) {
        for (const kind_case& kind : kind_cases) {
            for (std::size_t offset = 0; offset < alignments; ++offset) {
                for (const std::size_t length : lengths) {
                    std::vector<char> bytes(offset + length, 'x');
                    fill_run(bytes, offset, length, kind.members);
                    const std::string_view view(bytes.data() + offset, length);
                    SCOPED_TRACE(std::string(kind.name) + " measured " + std::string(form.name) +
                                 ", run of " + std::to_string(length) + " at offset " +
                                 std::to_string(offset));
                    ASSERT_EQ(form.measure(kind.kind, view), length);
                }
            }
        }
    }
}

// A run is measured in SSE2 vectors until it has proved long (64 KiB), the processor is then
// asked once whether it has AVX2, and the run goes on in whichever vectors it has. The lengths
// ascend, so that in a process of its own (as ctest runs each test) the first long one crosses
// from one form into the other on its way, and the later ones take the form that was chosen.
TEST(ByteRuns, LongRunsEndWhereTheyEndAcrossTheForms) {
    constexpr std::size_t proved_long = std::size_t{64} * 1024;
    const std::size_t lengths[] = {proved_long - 1, proved_long + 100, proved_long, proved_long + 1,
                                   4 * proved_long + 33};
    for (const kind_case& kind : kind_cases) {
        for (const std::size_t length : lengths) {
            std::vector<char> bytes(length + 64, 'x');
            fill_run(bytes, 0, length, kind.members);
            ASSERT_EQ(run_length(kind.kind, {bytes.data(), bytes.size()}), length)
                << kind.name << ", run of " << length;
        }
    }
}

}  // namespace

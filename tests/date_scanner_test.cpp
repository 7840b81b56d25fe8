// SPDX-License-Identifier: MIT
// How typed bytes fill the date, checked by hand-picked rows and against the C library itself.
#include "date_scanner.hpp"

#include "scanf_oracle.hpp"

#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_view_literals;

TEST(DateScanner, StoresThreeNumbersByThePattern) {
    const struct {
        std::string_view input;
        entered_date date;
        std::size_t taken;  // the rest stays for the next reader
    } rows[] = {
        {"7/19/14\n", {7, 19, 14}, 7},
        {"7 / 19 / 14", {7, 19, 14}, 11},
        {"7\n/19\n/14\n", {7, 19, 14}, 9},
        {"08/09/05", {8, 9, 5}, 8},
        {"+7/-1/-3", {7, -1, -3}, 8},
        {"7/19/14 and more text", {7, 19, 14}, 7},
        {"7/19/2014", {7, 19, 2014}, 9},
        {" \t\n\v\f\r7/19/14", {7, 19, 14}, 13},
        {"7\t\v\f\r /\n19/\r14", {7, 19, 14}, 14},
        {"000000000000000000000007/1/1", {7, 1, 1}, 28},
        {"2147483647/-2147483648/0", {2147483647, -2147483648, 0}, 24},
        {"-0002147483648/+02147483647/-0", {-2147483648, 2147483647, 0}, 30},
        {"7/19/14/15", {7, 19, 14}, 7},
        {"7/19/14x", {7, 19, 14}, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(printable(row.input));
        const scanned_date scanned = scan_date(row.input);
        EXPECT_EQ(scanned.outcome, scan_outcome::complete);
        EXPECT_EQ(scanned.date.month, row.date.month);
        EXPECT_EQ(scanned.date.day, row.date.day);
        EXPECT_EQ(scanned.date.year, row.date.year);
        EXPECT_EQ(scanned.taken, row.taken);
    }
}

TEST(DateScanner, StopsAtTheFirstByteThatDoesNotFit) {
    const struct {
        std::string_view input;
        scan_outcome outcome;
        int stored;
        std::size_t taken;  // a lone sign stays taken; the byte that broke the pattern does not
    } rows[] = {
        {"", scan_outcome::mismatch, 0, 0},
        {"\n", scan_outcome::mismatch, 0, 1},
        {"7-19-14", scan_outcome::mismatch, 1, 1},
        {"7/19", scan_outcome::mismatch, 2, 4},
        {"7/19/", scan_outcome::mismatch, 2, 5},
        {"7//19/14", scan_outcome::mismatch, 1, 2},
        {"-/1/1", scan_outcome::mismatch, 0, 1},
        {"7/ +/1", scan_outcome::mismatch, 1, 4},
        {"7/+ 1/1", scan_outcome::mismatch, 1, 3},
        {"7/1\0/1"sv, scan_outcome::mismatch, 2, 3},
        {"7/\xc2\xa0"
         "1/1",
         scan_outcome::mismatch, 1, 2},
        {"0x7/1/1", scan_outcome::mismatch, 1, 1},
        {"7.19.14", scan_outcome::mismatch, 1, 1},
        {"2147483648/1/1", scan_outcome::out_of_range, 0, 10},
        {"-2147483649/1/1", scan_outcome::out_of_range, 0, 11},
        {"1/99999999999999999999999/1", scan_outcome::out_of_range, 1, 25},
        {"1/1/4294967303", scan_outcome::out_of_range, 2, 14},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(printable(row.input));
        const scanned_date scanned = scan_date(row.input);
        EXPECT_EQ(scanned.outcome, row.outcome);
        EXPECT_EQ(scanned.stored, row.stored);
        EXPECT_EQ(scanned.taken, row.taken);
    }
}

// Fed in feeds of every size from one byte up, as reads may give the input, the scanner ends as
// it does with the input whole: the outcome, the bytes taken and every number stored alike.
TEST(DateScanner, GivesTheSameResultHoweverTheInputIsSplit) {
    const struct {
        std::string_view input;
        scan_outcome outcome;
        int stored;
        std::size_t taken;
    } rows[] = {
        {"  +0007 \n/ 19\t/-14 rest", scan_outcome::complete, 3, 18},
        {"7 / 19 -14", scan_outcome::mismatch, 2, 7},
        {"7 / 2147483648/1", scan_outcome::out_of_range, 1, 14},
        {"7 / 19 / 1", scan_outcome::complete, 3, 10},
    };
    for (const auto& row : rows) {
        const scanned_date whole = scan_date(row.input);
        ASSERT_EQ(whole.outcome, row.outcome) << printable(row.input);
        ASSERT_EQ(whole.stored, row.stored) << printable(row.input);
        ASSERT_EQ(whole.taken, row.taken) << printable(row.input);
        for (std::size_t feed_size = 1; feed_size <= row.input.size(); ++feed_size) {
            SCOPED_TRACE(printable(row.input) + " in feeds of " + std::to_string(feed_size));
            date_scanner scanner;
            std::size_t taken = 0;
            for (std::size_t at = 0; at < row.input.size() && !scanner.settled(); at += feed_size) {
                taken += scanner.feed(row.input.substr(at, feed_size));
            }
            scanner.end_of_input();
            EXPECT_EQ(scanner.outcome(), whole.outcome);
            EXPECT_EQ(scanner.stored(), whole.stored);
            EXPECT_EQ(taken, whole.taken);
            EXPECT_EQ(scanner.date().month, whole.date.month);
            if (whole.stored >= 2) {
                EXPECT_EQ(scanner.date().day, whole.date.day);
            }
            if (whole.stored == 3) {
                EXPECT_EQ(scanner.date().year, whole.date.year);
            }
        }
    }
}

// Inputs built from what a date is made of (signs, digits, white space and slashes), with the
// mistakes people and scripts make.
class date_like_inputs {
public:
    explicit date_like_inputs(std::uint32_t seed) : random_(seed) {}

    std::string next() {
        std::string input;
        for (int field = 0; field < 3; ++field) {
            if (field > 0) {
                add_separator(input);
            }
            add_number(input);
        }
        if (chance(3)) {
            input += pick(" \nx/-7\0\x80"sv);
            input += pick("0123456789 "sv);
        }
        if (chance(8)) {
            input.erase(below(input.size() + 1), below(3));
        }
        return input;
    }

private:
    bool chance(std::size_t one_in) { return below(one_in) == 0; }
    std::size_t below(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    char pick(std::string_view choices) { return choices[below(choices.size())]; }

    void add_space(std::string& input) {
        for (std::size_t n = chance(2) ? 0 : below(4); n > 0; --n) {
            input += pick(" \t\n\v\f\r"sv);
        }
    }

    void add_separator(std::string& input) {
        add_space(input);
        input += chance(10) ? pick("-.\\ :\0\xff"sv) : '/';
        if (chance(20)) {
            input += '/';
        }
    }

    void add_number(std::string& input) {
        add_space(input);
        if (!chance(3)) {
            input += pick("+-"sv);
        }
        if (chance(20)) {
            return;  // a sign, or nothing, where a number belongs
        }
        input.append(below(4), '0');
        if (chance(15)) {
            // The last value of each sign, and one past it.
            input += chance(2) ? "2147483647" : "2147483648";
            return;
        }
        std::uint32_t value = std::uniform_int_distribution<std::uint32_t>(0, 999999999)(random_);
        input += std::to_string(value >> below(30));
    }

    std::mt19937 random_;
};

TEST(DateScanner, AgreesWithTheCLibraryOnGeneratedInputs) {
    date_like_inputs inputs(20141907);
    int disagreements = 0;
    for (int i = 0; i < 200000 && disagreements < 20; ++i) {
        const std::string failure = disagreement(inputs.next());
        if (!failure.empty()) {
            ++disagreements;
            ADD_FAILURE() << failure;
        }
    }
}

TEST(DateScanner, AgreesWithTheCLibraryAcrossLongRuns) {
    // Where a run of one kind can stand, what it is made of, and what stands around it.
    const struct {
        std::string_view before;
        std::string_view run;  // repeated to the run's length
        std::string_view after;
    } places[] = {
        {"", " \t\n\v\f\r", "7/19/14"},
        {"7", "\n \r\t\v\f", "/19/14"},
        {"7/19/", "\r\f\v\n\t ", "14"},
        {"7/", "0", "19/14"},
        {"7/19/-", "0", "14 "},
        {"7/19/2147483648", "0123456789", "/"},
        {"7/19/-2147483648", "0123456789", ""},
    };
    // Bytes beside each kind's, and those that differ from one of them in the top bit alone.
    constexpr std::string_view ends = "\0\x08\t\r\x0e\x1f !+-/019:\x7f\x80\x89\xa0\xb0\xff"sv;
    constexpr std::size_t alignments = 16;
    std::vector<std::size_t> lengths(70);
    std::iota(lengths.begin(), lengths.end(), std::size_t{0});
    // One at a time: gcc 11 takes inserting a list here for an overflow.
    for (const std::size_t length : {127U, 128U, 129U, 255U, 256U, 257U}) {
        lengths.push_back(length);
    }
    int disagreements = 0;
    for (const auto& place : places) {
        for (std::size_t end = 0; end <= ends.size(); ++end) {  // the last: the run ends the rest
            for (const std::size_t length : lengths) {
                std::string input(place.before);
                for (std::size_t i = 0; i < length; ++i) {
                    input += place.run[i % place.run.size()];
                }
                input += end < ends.size() ? ends.substr(end, 1) : "";
                input += place.after;
                for (std::size_t offset = 0; offset < alignments && disagreements < 20; ++offset) {
                    const std::string placed = std::string(offset, 'x') + input;
                    const std::string failure =
                        disagreement(std::string_view(placed).substr(offset));
                    if (!failure.empty()) {
                        ++disagreements;
                        ADD_FAILURE() << failure << " at offset " << offset;
                    }
                }
            }
        }
    }
}

}  // namespace

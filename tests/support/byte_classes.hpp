// SPDX-License-Identifier: MIT
// What the tests and the fuzzer hold runs of bytes to: each kind by the C library's classes, and
// every form that measures a run.
#pragma once

#include "byte_runs.hpp"

#include <cctype>
#include <cstddef>
#include <string_view>
#include <vector>

struct measuring_form {
    std::string_view name;
    std::size_t (*measure)(byte_kind, std::string_view) noexcept;
};

// The scanner's form is the vectors' where the target has them: each of the vectors' forms that
// it chooses from is held to every case too, the wide vectors' where the processor has them.
inline const std::vector<measuring_form>& measuring_forms() {
    static const std::vector<measuring_form> forms = [] {
        std::vector<measuring_form> all{
            {"as the scanner measures", run_length},
            {"a word at a time", run_length_by_words},
        };
#if DATE_WIDE_VECTORS
        all.push_back({"in SSE2 vectors", run_length_by_vectors});
        if (wide_vectors_usable()) {
            all.push_back({"in AVX2 vectors", run_length_by_wide_vectors});
        }
#endif
        return all;
    }();
    return forms;
}

struct kind_case {
    byte_kind kind;
    std::string_view name;
    std::string_view members;  // every byte of the kind
    bool (*belongs)(unsigned char);
};

inline const kind_case kind_cases[] = {
    {byte_kind::space, "white space", " \t\n\v\f\r",
     [](unsigned char byte) { return std::isspace(byte) != 0; }},
    {byte_kind::zero, "zeros", "0", [](unsigned char byte) { return byte == '0'; }},
    {byte_kind::digit, "digits", "0123456789",
     [](unsigned char byte) { return std::isdigit(byte) != 0; }},
};

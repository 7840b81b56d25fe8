// SPDX-License-Identifier: MIT
// Where the target has no vectors that the program uses, the scanner measures its runs a word at
// a time.
#include "byte_runs.hpp"

std::size_t run_length(byte_kind kind, std::string_view bytes) noexcept {
    return run_length_by_words(kind, bytes);
}

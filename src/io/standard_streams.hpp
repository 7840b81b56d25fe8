// SPDX-License-Identifier: MIT
// The process's standard streams, by the numbers that every system gives them.
#pragma once

constexpr int standard_input = 0;
constexpr int standard_output = 1;
constexpr int standard_error = 2;

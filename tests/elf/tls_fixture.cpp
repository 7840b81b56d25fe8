// SPDX-License-Identifier: MIT
// A program of the start-up's own objects with thread-local storage, which it does not set up.
namespace {
thread_local int calls = 0;
}  // namespace

int main() {
    return calls++;
}

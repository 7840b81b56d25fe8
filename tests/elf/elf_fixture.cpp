// SPDX-License-Identifier: MIT
// The good program that the ELF tests link or copy into bad ones: the start-up's own objects
// and two pointers that no packing can take, since they are at odd addresses, so that its RELA
// table has two entries in every build (a fault can then be written into an entry after the
// first).
#include <array>

namespace {

struct [[gnu::packed]] unaligned_pointers {
    char before;
    const char* text;
    std::array<char, 2> between;  // the second pointer's address odd too
    const char* more;
};
constinit unaligned_pointers greeting{'\0', "x", {}, "y"};

}  // namespace

int main() {
    const auto* seen = &greeting;
    asm("" : "+r"(seen));  // read at run time, not folded
    return seen->text[0] == 'x' && seen->more[0] == 'y' ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// The good program that the ELF tests link or copy into bad ones: the start-up's own objects
// and one pointer that no packing can take, since it is not aligned, so that its RELA table
// has an entry in every build.
namespace {

struct [[gnu::packed]] unaligned_pointer {
    char before;
    const char* text;
};
constinit unaligned_pointer greeting{'\0', "x"};

}  // namespace

int main() {
    const auto* seen = &greeting;
    asm("" : "+r"(seen));  // read at run time, not folded
    return seen->text[0] == 'x' ? 0 : 1;
}

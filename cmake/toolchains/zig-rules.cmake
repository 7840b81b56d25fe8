# SPDX-License-Identifier: MIT
# Read after CMake's rules for Apple's compilers: zig's linker has no -v, which those rules add
# to the check of the compiler's ABI (the pointer size, the include folders), so the check asks
# the compiler alone.
set(CMAKE_CXX_VERBOSE_FLAG -v)

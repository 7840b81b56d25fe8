# SPDX-License-Identifier: MIT
# A cross build for macOS with zig's clang, which carries macOS's C library headers and the
# stubs of libSystem to link against. The including file names the processor; zig is found on
# PATH, or named by DATE_ZIG (.ci/install-zig prints where it is). Nothing built can run here.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${date_macos_processor})
set(CMAKE_OSX_ARCHITECTURES ${date_macos_processor})

find_program(DATE_ZIG zig REQUIRED)
# The projects of CMake's own checks read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DATE_ZIG)
set(CMAKE_CXX_COMPILER ${DATE_ZIG} c++)
# Named apart from the compiler, CMake identifies the compiler without linking a program.
set(CMAKE_CXX_COMPILER_TARGET ${date_macos_zig_target})
# The program carries no C++ runtime: without this zig would build its libc++ for the target
# and link it in. Unoptimised, zig traps on undefined behaviour, and its check of indirect
# calls reads the C++ runtime's type information.
set(CMAKE_EXE_LINKER_FLAGS_INIT -nostdlib++)
set(CMAKE_CXX_FLAGS_INIT -fno-sanitize=function)
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/zig-rules.cmake)
# CMake's checks are built as the program is, so that zig builds its compiler runtime for the
# target once, not once unoptimised as well.
set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
# CMake's platform files ask for Apple's tools; llvm's do the same on any host, and its archiver
# writes the archive index that Mach-O's linkers read, as GNU ar does not.
find_program(CMAKE_AR NAMES llvm-ar-16 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-16 llvm-ranlib REQUIRED)
# Found by its versioned name, or CMake takes binutils' strip, which cannot read Mach-O.
find_program(CMAKE_STRIP NAMES llvm-strip-16 llvm-strip REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool-16 llvm-install-name-tool
    REQUIRED)

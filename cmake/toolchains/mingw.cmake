# SPDX-License-Identifier: MIT
# A cross build of the Windows console program with Debian's MinGW-w64 (the POSIX thread model,
# whose C++ library has std::thread), run under Wine. The including file names the triplet, the
# processor, the compilers, any flags that their links need and the Wine that runs what they
# build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${mingw_processor})

# Every program carries its C++ and thread runtimes, so that Wine needs no DLLs of MinGW's.
list(JOIN mingw_link_flags " " CMAKE_EXE_LINKER_FLAGS_INIT)
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -static")
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery start the built programs through Wine, in a prefix of the build
# tree's own, so that no user's Windows set-up is read or changed.
find_program(DATE_WINE NAMES ${mingw_wine} PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(DATE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/../../scripts/run-under-wine ${DATE_WINE} ${CMAKE_BINARY_DIR}/wine-prefix)
endif()

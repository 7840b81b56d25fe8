# SPDX-License-Identifier: MIT
# The 64-bit Windows program, built with MinGW-w64's g++.
set(mingw_triplet x86_64-w64-mingw32)
set(mingw_processor x86_64)
set(mingw_wine wine64 wine)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)  # for GoogleTest, built from its sources
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

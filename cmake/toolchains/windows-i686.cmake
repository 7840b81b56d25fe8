# SPDX-License-Identifier: MIT
# The 32-bit Windows program, built with MinGW-w64's g++ and run by 32-bit Wine.
set(mingw_triplet i686-w64-mingw32)
set(mingw_processor i686)
set(mingw_wine wine)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)  # for GoogleTest, built from its sources
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

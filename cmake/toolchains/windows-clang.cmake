# SPDX-License-Identifier: MIT
# The 64-bit Windows program, built by clang 16 and linked by its lld, against MinGW-w64's C
# runtime and the C++ library of MinGW-w64's g++: clang finds the first in the triplet's root
# but not the second, whose folders are g++'s own, so g++ is asked for them.
set(mingw_triplet x86_64-w64-mingw32)
set(mingw_processor x86_64)
set(mingw_wine wine64 wine)
set(CMAKE_C_COMPILER clang-16)  # for GoogleTest, built from its sources
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_C_COMPILER_TARGET ${mingw_triplet})
set(CMAKE_CXX_COMPILER_TARGET ${mingw_triplet})

set(mingw_gxx ${mingw_triplet}-g++-posix)
execute_process(COMMAND ${mingw_gxx} -xc++ -E -v -
    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE searched RESULT_VARIABLE failed)
execute_process(COMMAND ${mingw_gxx} -print-file-name=libstdc++.a
    OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed OR NOT IS_ABSOLUTE "${libstdcxx}")
    message(FATAL_ERROR "clang takes MinGW-w64's C++ library from ${mingw_gxx}, which is "
        "missing: install the Debian package g++-mingw-w64-x86-64-posix")
endif()
string(REGEX MATCHALL "\n (/[^\n]*/include/c\\+\\+[^\n]*)" cxx_folders "${searched}")
list(TRANSFORM cxx_folders REPLACE "^\n " "")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${cxx_folders})
cmake_path(GET libstdcxx PARENT_PATH gcc_folder)
# g++'s thread model links its threads' library by itself; clang is told to.
set(mingw_link_flags -pthread -L${gcc_folder} --ld-path=/usr/lib/llvm-16/bin/ld.lld)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)

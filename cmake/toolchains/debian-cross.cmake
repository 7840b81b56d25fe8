# SPDX-License-Identifier: MIT
# A cross build with one of Debian's cross compilers, whose C library and C++ runtime live
# under /usr/<triplet>. The including file names the triplet, the processor and how a program
# of that architecture runs here; CMake's tests, ctest and the tests' process runner all use it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${date_cross_processor})
set(CMAKE_C_COMPILER ${date_cross_triplet}-gcc)  # for GoogleTest, built from its sources
set(CMAKE_CXX_COMPILER ${date_cross_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${date_cross_triplet})

set(date_cross_root /usr/${date_cross_triplet})
set(CMAKE_FIND_ROOT_PATH ${date_cross_root})
# Tools are the build machine's; libraries, headers and packages only the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(date_cross_qemu)
    # qemu-user runs the program; its C library and runtime are taken from the target's root.
    find_program(date_qemu qemu-${date_cross_qemu}-static qemu-${date_cross_qemu} REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${date_qemu} -L ${date_cross_root})
else()
    # The processor runs it natively; the target's own loader and libraries are named, so that
    # the build machine needs none of them installed.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${date_cross_root}/lib/${date_cross_loader}
        --library-path ${date_cross_root}/lib)
endif()

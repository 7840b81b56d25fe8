# SPDX-License-Identifier: MIT
# The program's own start-up, for its folder (src/linux_<processor>/), which configure's test
# link of it (cmake/probe) adds too, so that both build it from the same sources with the same
# flags.

# The assembly is built as the C++ beside it: by its compiler, with its flags (debug
# information, control-flow protection marks, file prefix maps) and the distribution's
# assembler flags. A macro, since a language is enabled at file scope.
macro(date_enable_start_up_assembly)
    set(CMAKE_ASM_COMPILER ${CMAKE_CXX_COMPILER})
    enable_language(ASM)
    string(APPEND CMAKE_ASM_FLAGS " ${CMAKE_CXX_FLAGS} $ENV{ASFLAGS}")
    foreach(config IN ITEMS DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
        set(CMAKE_ASM_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
    endforeach()
endmacro()

# The entry and start-up of one architecture, called by its folder (src/linux_<processor>/) with
# its own files: SOURCES, and RUNTIME_SUPPORT, those that define what compiled code calls
# (memcpy and its kin); the C++ that every architecture shares (src/linux/) is added. The kernel
# maps the program and runs main at once. What runs before the thread pointer exists is
# assembly, out of every flag's reach. A library of its own, so that a test links a program of
# it alone. It links the targets project_warnings, lean_runtime and hardening, which the caller
# defines.
function(date_add_start_up name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;RUNTIME_SUPPORT")
    cmake_path(SET shared NORMALIZE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/linux)
    set(runtime_support ${arg_RUNTIME_SUPPORT} ${shared}/runtime_support.cpp)
    add_library(${name} OBJECT ${arg_SOURCES} ${shared}/start.cpp ${runtime_support})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_features(${name} PUBLIC cxx_std_20)
    target_link_libraries(${name} PRIVATE project_warnings lean_runtime hardening)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # CMake has no launcher property for assembly: the launcher goes before every compile of the
    # library instead, the C++ ones' included.
    if(CMAKE_CXX_COMPILER_LAUNCHER)
        list(JOIN CMAKE_CXX_COMPILER_LAUNCHER " " launcher)
        set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER ""
            RULE_LAUNCH_COMPILE "${launcher}")
    endif()
    # It defines memcpy, __stack_chk_fail and their kin, which code generated at link time may
    # call: so it is compiled apart from that code, never as part of it, and so without the
    # checks that only a link-time build can make (clang's control flow integrity).
    set(options -fno-builtin -fno-lto)
    if(CMAKE_CXX_COMPILER_ID MATCHES Clang)
        list(APPEND options -fno-sanitize=cfi)
    endif()
    set_source_files_properties(${runtime_support}
        TARGET_DIRECTORY ${name} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()

# Links <target> as a program of the start-up: a static position-independent file with no C
# library.
function(date_link_own_start_up target)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_options(${target} PRIVATE -static-pie -nostdlib)
endfunction()

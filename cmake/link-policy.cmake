# SPDX-License-Identifier: MIT
# How the program is linked, decided here once, before src/ builds it. On Windows it is linked
# statically, its C and C++ runtimes in it. Elsewhere it has its own start-up and system calls
# where its architecture has a start-up folder and the build's flags let a program on it run;
# otherwise it takes the C library, linked statically at a randomised address, statically at a
# fixed one, or shared, whichever first links and runs under the build's flags. Where the C
# library has no tee or pipe2, or where DATE_POSIX_ONLY asks, it asks only what POSIX.1-2008
# defines of the system.
# date_link_program() links the program so and records how on its target, where the platform's
# folder, the tests and the package read it (get_target_property, $<TARGET_PROPERTY:04-date,...>):
#   DATE_PROGRAM_LINKING     static-pie, static or dynamic
#   DATE_OWN_START_UP        whether it runs on its own start-up, without the C library
#   DATE_POSIX_ONLY          whether it asks only what POSIX.1-2008 defines of the system
#   DATE_CONTROL_FLOW_MARKS  the control-flow protection marks that it carries
# It needs the targets lean_runtime and hardening, which every object of the program links.

option(DATE_LINK_DYNAMIC "Link the program against the shared C library instead of statically" OFF)
option(DATE_POSIX_ONLY
    "Ask only what POSIX.1-2008 defines of the system, as on macOS and the BSDs, also on Linux" OFF)
# The program's own start-up is there for each architecture that has a folder of it.
set(DATE_START_UP_FOLDER ${PROJECT_SOURCE_DIR}/src/linux_${CMAKE_SYSTEM_PROCESSOR})
if(CMAKE_SYSTEM_NAME STREQUAL Linux AND EXISTS ${DATE_START_UP_FOLDER}/CMakeLists.txt)
    set(date_start_up_covers_target ON)
else()
    set(date_start_up_covers_target OFF)
endif()
include(CMakeDependentOption)
cmake_dependent_option(DATE_WITHOUT_LIBC
    "Give the static program its own start-up and system calls instead of the C library's" ON
    "date_start_up_covers_target;NOT DATE_LINK_DYNAMIC;NOT DATE_POSIX_ONLY" OFF)
# A build that is there for the own start-up stops where configure would fall back to the C
# library, rather than pass every check on the C library's start-up instead.
option(DATE_EXPECT_OWN_START_UP
    "Fail configure where the own start-up is built (DATE_WITHOUT_LIBC) but cannot be taken" OFF)

include(${CMAKE_CURRENT_LIST_DIR}/without-libc.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/start-up.cmake)
include(CheckCXXSymbolExists)
include(CheckLinkerFlag)

# Sets <result> to whether the program asks only what POSIX.1-2008 defines: where it is asked
# to, and where the C library lacks the calls with which Linux copies a pipe (macOS, the BSDs).
function(date_choose_posix_only result)
    check_cxx_symbol_exists(tee fcntl.h DATE_HAVE_TEE)
    check_cxx_symbol_exists(pipe2 unistd.h DATE_HAVE_PIPE2)
    if(DATE_POSIX_ONLY OR NOT (DATE_HAVE_TEE AND DATE_HAVE_PIPE2))
        set(${result} ON PARENT_SCOPE)
    else()
        set(${result} OFF PARENT_SCOPE)
    endif()
endfunction()

# Sets <result> to whether the program, asked to (DATE_WITHOUT_LIBC), can have its own start-up:
# a test program on it links and runs under the build's flags, and they link no leak checker.
# Where it cannot, configure says why, or stops where the own start-up is expected.
function(date_choose_own_start_up result)
    # clang's -fsanitize=undefined checks indirect calls against the C++ runtime's type
    # information, which this program does not carry; its other checks (with -fsanitize-trap)
    # need nothing.
    if(CMAKE_CXX_COMPILER_ID MATCHES Clang)
        target_compile_options(lean_runtime INTERFACE -fno-sanitize=function)
    endif()
    date_check_link_without_libc(own_start_up why_not)
    if(own_start_up)
        date_check_leak_checker(leak_checker)
        if(leak_checker)
            set(own_start_up OFF)
            set(why_not "the flags link the leak checker, which watches the C library's memory")
        endif()
    endif()
    if(NOT own_start_up AND DATE_EXPECT_OWN_START_UP)
        message(FATAL_ERROR "04-date: the own start-up was expected, but ${why_not}: leave out "
            "the flags it names, or configure with -DDATE_EXPECT_OWN_START_UP=OFF to take the C "
            "library")
    elseif(NOT own_start_up)
        message(STATUS "04-date: built with the C library, since ${why_not}")
    endif()
    # A profile is written only by a build with the C library, and read only by the same sources
    # built the same way.
    string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
    if(own_start_up AND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}" MATCHES
            "-f(profile|profile-instr|auto)-use")
        message(FATAL_ERROR "04-date: a profile comes from a build with the C library, which "
            "the own start-up is not: configure with -DDATE_WITHOUT_LIBC=OFF, as the build that "
            "wrote it")
    endif()
    set(${result} ${own_start_up} PARENT_SCOPE)
endfunction()

# Sets <result> to how the program with the C library is linked: statically where a test program
# so linked runs under the build's flags, with no loader and no shared libraries to relocate at
# start-up, and at a randomised address where the C library can. Where the system has no static
# C library (macOS), the program is linked as the system links every program; and so where the
# flags' run-time library (a sanitizer's) cannot start in a static program. zig, which
# cross-builds for macOS, takes -static and -static-pie without a word, so there they are not
# asked. Stops configure where not even a dynamic program links and runs.
function(date_choose_libc_linking result)
    set(linking dynamic)
    if(APPLE)
        message(STATUS "04-date: linked dynamically, since macOS has no static C library")
    elseif(NOT DATE_LINK_DYNAMIC)
        foreach(link_option IN ITEMS -static-pie -static)
            date_check_linked_program(links why_not ${link_option})
            if(link_option STREQUAL -static AND links)
                message(STATUS "04-date: linked -static, at a fixed address that is not "
                    "randomised, since ${why_static_pie_not}")
            endif()
            set(why_static_pie_not "${why_not}")
            if(links)
                string(REGEX REPLACE "^-" "" linking ${link_option})
                break()
            endif()
        endforeach()
        if(linking STREQUAL dynamic)
            message(STATUS "04-date: linked with the shared C library, since ${why_not}")
        endif()
    endif()
    if(linking STREQUAL dynamic)
        date_check_linked_program(links why_not "")
        if(NOT links)
            # The cause need not name a flag (a program that stops at start names none), so the
            # flags themselves are named, or the compiler where there are none.
            string(STRIP "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" build_flags)
            set(way_out "leave out the one of '${build_flags}' that does it")
            if(NOT build_flags)
                set(way_out "name a compiler whose programs run here (CXX), or a toolchain file \
with an emulator for them")
            endif()
            message(FATAL_ERROR "04-date: no program can be built under these flags, not even "
                "with the shared C library, since ${why_not}: ${way_out}")
        endif()
        # Nothing of the C++ runtime is used, so only the C library is loaded.
        check_linker_flag(CXX LINKER:--as-needed DATE_HAVE_AS_NEEDED)
    endif()
    set(${result} ${linking} PARENT_SCOPE)
endfunction()

# Sets <result> to the control-flow protection marks that the program linked with the C library
# as <linking> carries: those of the test program that configure linked so.
function(date_libc_control_flow_marks linking result)
    set(test_program ${CMAKE_CURRENT_BINARY_DIR}/link-probes/program)
    if(NOT linking STREQUAL dynamic)
        string(APPEND test_program -${linking})
    endif()
    set(marks "")
    if(EXISTS ${test_program})
        date_control_flow_marks_kept(${test_program} marks)
    endif()
    set(${result} "${marks}" PARENT_SCOPE)
endfunction()

# The decision, kept in the link_policy_* variables for date_link_program() alone.
set(link_policy_own_start_up OFF)
set(link_policy_posix_only OFF)
set(link_policy_control_flow_marks "")
if(WIN32)
    set(link_policy_linking static)
else()
    date_choose_posix_only(link_policy_posix_only)
    date_refuse_moved_stack_guard()
    if(DATE_WITHOUT_LIBC)
        # The test link builds the start-up's assembly too; a language is enabled at file scope.
        date_enable_start_up_assembly()
        date_choose_own_start_up(link_policy_own_start_up)
    endif()
    if(link_policy_own_start_up)
        set(link_policy_linking static-pie)
        # The program relocates itself: every object of it is position-independent, and every
        # one links lean_runtime.
        set_target_properties(lean_runtime PROPERTIES INTERFACE_POSITION_INDEPENDENT_CODE ON)
        # Every mark asked for, since all the program's objects are the build's.
        date_asked_control_flow_marks(link_policy_control_flow_marks)
    else()
        date_choose_libc_linking(link_policy_linking)
        date_say_whether_relro_kept(${link_policy_linking})
        date_libc_control_flow_marks(${link_policy_linking} link_policy_control_flow_marks)
    endif()
endif()

# Links <target>, the program, as decided above, and records how in its properties.
function(date_link_program target)
    set_target_properties(${target} PROPERTIES
        DATE_PROGRAM_LINKING ${link_policy_linking}
        DATE_OWN_START_UP ${link_policy_own_start_up}
        DATE_POSIX_ONLY ${link_policy_posix_only}
        DATE_CONTROL_FLOW_MARKS "${link_policy_control_flow_marks}")
    if(MSVC)
        set_target_properties(${target} PROPERTIES
            MSVC_RUNTIME_LIBRARY MultiThreaded$<$<CONFIG:Debug>:Debug>)
    elseif(link_policy_own_start_up)
        # The start-up's objects are the start_up target of the architecture's folder, which the
        # platform's folder adds.
        target_link_libraries(${target} PRIVATE start_up)
        date_link_own_start_up(${target})
        # A relocation kind, a segment or a loader that the program's own entry does not handle
        # stops the build.
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-elf --own-start-up $<TARGET_FILE:${target}>
            VERBATIM)
    elseif(link_policy_linking STREQUAL dynamic)
        if(DATE_HAVE_AS_NEEDED)
            target_link_options(${target} PRIVATE LINKER:--as-needed)
        endif()
    else()
        if(link_policy_linking STREQUAL static-pie)
            set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
        endif()
        target_link_options(${target} PRIVATE -${link_policy_linking})
    endif()
endfunction()

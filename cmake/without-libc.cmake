# SPDX-License-Identifier: MIT
# What configure asks of the build's compiler, flags and linker before it picks how the program
# is linked: each question is a test program (cmake/probe) built and linked as the program will
# be, with the build's flags and the program's hardening and runtime options, and run, under the
# toolchain's emulator in a cross build that names one. Flags that instrument the code (coverage,
# sanitizers, profiling, instrumented functions, trapping arithmetic) call a run-time library,
# which needs the C library; some of those libraries cannot start in a static program.

# Sets <reason> to the first line of the failed test link's <output> that says why.
function(date_link_refusal output reason)
    # The linker's own words first, not the driver's summary of them.
    string(REGEX REPLACE "[^\n]*(linker command failed|ld returned)[^\n]*" "" output "${output}")
    if(output MATCHES "[^\n]*undefined (reference|symbol)[^\n]*")
        set(${reason} "the linker refused: ${CMAKE_MATCH_0}" PARENT_SCOPE)
    elseif(output MATCHES "[^\n]*ld[.a-z]*: [^\n]*")
        set(${reason} "the linker refused: ${CMAKE_MATCH_0}" PARENT_SCOPE)
    elseif(output MATCHES "[^\n]*[Ee]rror: [^\n]*")  # GNU as writes "Error:"
        set(${reason} "the toolchain refused: ${CMAKE_MATCH_0}" PARENT_SCOPE)
    else()
        set(${reason} "the test link failed" PARENT_SCOPE)
    endif()
endfunction()

# Runs the test program <program> and sets <result> to whether it exited with status 0, and
# <reason> to how it ended otherwise. A cross build runs it as its tests run the program, under
# the toolchain's emulator; one that names none cannot run it, and the link alone answers there.
function(date_run_probe program result reason)
    set(${result} ON PARENT_SCOPE)
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
        return()
    endif()
    set(launcher "")
    if(CMAKE_CROSSCOMPILING)
        set(launcher ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    execute_process(COMMAND ${launcher} ${program} RESULT_VARIABLE status OUTPUT_QUIET
        ERROR_VARIABLE err)
    # A file that the kernel does not take for a program (x32's, where it has no x32) is run as
    # a shell script, whose complaint about a line of it ("PROGRAM: 1: ...") would stand for the
    # cause.
    string(FIND "${err}" "${program}: " named_at)
    set(complaint "")
    if(named_at EQUAL 0)
        string(LENGTH "${program}: " length)
        string(SUBSTRING "${err}" ${length} -1 complaint)
    endif()
    if(NOT status STREQUAL "0" AND complaint MATCHES "^(line )?[0-9]+: ")
        set(${result} OFF PARENT_SCOPE)
        set(${reason} "is not a program that this system runs (the shell read it as a script)"
            PARENT_SCOPE)
        return()
    endif()
    if(NOT status STREQUAL "0")
        if(status MATCHES "^[0-9]+$")
            set(status "status ${status}")
        endif()
        string(REGEX MATCH "[^\n]+" first_line "${err}")
        if(first_line)
            string(APPEND status ": ${first_line}")
        endif()
        set(${result} OFF PARENT_SCOPE)
        set(${reason} "stops at start (${status})" PARENT_SCOPE)
    endif()
endfunction()

# Sets lean_options, hardening_options and hardening_link_options to what the targets
# lean_runtime and hardening give the program, for a test program built as it is.
macro(date_program_options)
    get_target_property(lean_options lean_runtime INTERFACE_COMPILE_OPTIONS)
    get_target_property(hardening_options hardening INTERFACE_COMPILE_OPTIONS)
    get_target_property(hardening_link_options hardening INTERFACE_LINK_OPTIONS)
    foreach(list IN ITEMS lean_options hardening_options hardening_link_options)
        if(NOT ${list})
            set(${list} "")
        endif()
    endforeach()
endmacro()

# Sets <result> to whether a program on the own start-up links and runs under the build's
# flags, and when it does not, <reason> to what stopped it (the functions that the flags call,
# or the toolchain's complaint).
function(date_check_link_without_libc result reason)
    # The start-up and its system calls are written for the 64-bit ABI; -m32 and -mx32 keep the
    # processor and halve the pointers.
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(${result} OFF PARENT_SCOPE)
        set(${reason} "the own start-up is written for 64-bit pointers, and this build's are \
${CMAKE_SIZEOF_VOID_P} bytes (-m32, -mx32)" PARENT_SCOPE)
        return()
    endif()
    date_program_options()
    string(TOUPPER "${CMAKE_TRY_COMPILE_CONFIGURATION}" upper)
    # The compiler with the words that came with it (CXX="zig c++").
    separate_arguments(compiler_words UNIX_COMMAND "${CMAKE_CXX_COMPILER_ARG1}")
    set(probe ${CMAKE_CURRENT_BINARY_DIR}/link-probes/without-libc)
    try_compile(linked PROJECT without_libc_probe SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/probe
        BINARY_DIR ${probe} TARGET probe NO_CACHE
        CMAKE_FLAGS
            -DDATE_SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DDATE_START_UP_FOLDER=${DATE_START_UP_FOLDER}
            "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER};${compiler_words}"
            "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
            "-DCMAKE_CXX_FLAGS_${upper}=${CMAKE_CXX_FLAGS_${upper}}"
            "-DCMAKE_EXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
            "-DCMAKE_EXE_LINKER_FLAGS_${upper}=${CMAKE_EXE_LINKER_FLAGS_${upper}}"
            "-DCMAKE_BUILD_TYPE=${CMAKE_TRY_COMPILE_CONFIGURATION}"
            "-DCMAKE_RUNTIME_OUTPUT_DIRECTORY=$<1:${probe}>"  # no folder of a configuration
            "-DDATE_LEAN_RUNTIME_OPTIONS=${lean_options}"
            "-DDATE_HARDENING_OPTIONS=${hardening_options}"
            "-DDATE_HARDENING_LINK_OPTIONS=${hardening_link_options}"
        OUTPUT_VARIABLE output)
    set(${result} ${linked} PARENT_SCOPE)
    if(linked)
        # Held to the linked program's own check first: a driver may ignore -static-pie and
        # name a loader, which the entry never hands over to.
        execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-elf --own-start-up
            ${probe}/probe RESULT_VARIABLE status OUTPUT_VARIABLE findings ERROR_VARIABLE findings)
        if(NOT status STREQUAL "0")
            string(REPLACE "check-elf: ${probe}/probe:\n" "" findings "${findings}")
            string(REGEX MATCH "[^\n]+" first_finding "${findings}")
            set(${result} OFF PARENT_SCOPE)
            set(${reason} "the toolchain links a program that the start-up cannot run \
(${first_finding})" PARENT_SCOPE)
            return()
        endif()
        date_run_probe(${probe}/probe ran why)
        set(${result} ${ran} PARENT_SCOPE)
        set(${reason} "a test program on its own start-up ${why}" PARENT_SCOPE)
        return()
    endif()
    # bfd and gold say "undefined reference to `name'", lld "undefined symbol: name".
    string(REGEX MATCHALL "undefined (reference to `|symbol: )[A-Za-z0-9_.:]+" missing "${output}")
    list(TRANSFORM missing REPLACE ".*[` ]" "")
    list(REMOVE_DUPLICATES missing)
    if(missing)
        list(SUBLIST missing 0 3 named)
        list(JOIN named ", " named)
        set(${reason} "the flags call a run-time library (${named})" PARENT_SCOPE)
    else()
        date_link_refusal("${output}" refusal)
        set(${reason} "${refusal}" PARENT_SCOPE)
    endif()
endfunction()

# Sets <result> to whether the build's flags link the leak checker, which instruments nothing
# and so passes the test link above, but works only from its run-time library, which a program
# without the C library leaves out.
function(date_check_leak_checker result)
    try_compile(linked SOURCES ${PROJECT_SOURCE_DIR}/cmake/probe/leak-checker.cpp NO_CACHE)
    set(${result} ${linked} PARENT_SCOPE)
endfunction()

# Builds the test program cmake/probe/<source> into <program> with the C library, with the
# program's options and linked with <link_option>; sets <built>, and <output> to what the build
# said.
function(date_build_with_libc source program link_option built output)
    date_program_options()
    set(compile_options ${lean_options} ${hardening_options})
    if(link_option STREQUAL -static-pie)
        list(APPEND compile_options -fPIE)
    endif()
    try_compile(linked SOURCES ${PROJECT_SOURCE_DIR}/cmake/probe/${source} NO_CACHE
        COMPILE_DEFINITIONS ${compile_options}
        LINK_OPTIONS ${hardening_link_options} ${link_option}
        OUTPUT_VARIABLE words
        COPY_FILE ${program})
    set(${built} ${linked} PARENT_SCOPE)
    set(${output} "${words}" PARENT_SCOPE)
endfunction()

# Sets <result> to whether a program with the C library links and runs under the build's flags
# when linked with <link_option> (-static-pie, -static, or "" for the shared C library), and
# <reason> to why not. The program is left in link-probes/program<link_option> of the current
# binary folder.
function(date_check_linked_program result reason link_option)
    set(program ${CMAKE_CURRENT_BINARY_DIR}/link-probes/program${link_option})
    set(linked "linked ${link_option}")
    if(NOT link_option)
        set(linked "linked with the shared C library")
    endif()
    date_build_with_libc(program.cpp ${program} "${link_option}" built output)
    set(${result} ${built} PARENT_SCOPE)
    if(NOT built)
        date_link_refusal("${output}" refusal)
        set(${reason} "${refusal}" PARENT_SCOPE)
        return()
    endif()
    # A driver that links its own way (zig's) may take a static link's option and ignore it.
    if(link_option AND CMAKE_READELF)
        execute_process(COMMAND ${CMAKE_READELF} -lW ${program} OUTPUT_VARIABLE headers
            ERROR_QUIET)
        if(headers MATCHES "INTERP")
            set(${result} OFF PARENT_SCOPE)
            set(${reason} "the toolchain links a program with a loader for ${link_option}"
                PARENT_SCOPE)
            return()
        endif()
        if(link_option STREQUAL -static-pie AND headers MATCHES "Elf file type is EXEC")
            set(${result} OFF PARENT_SCOPE)
            set(${reason} "the toolchain links a program at a fixed address for -static-pie"
                PARENT_SCOPE)
            return()
        endif()
    endif()
    date_run_probe(${program} ran why)
    set(${result} ${ran} PARENT_SCOPE)
    set(${reason} "a test program ${linked} ${why}" PARENT_SCOPE)
    # An install that strips would leave a program as it is, and still succeed, where the
    # strip tool cannot strip it: llvm-strip 14 refuses a static program that is not
    # position-independent (its IRELATIVE relocations).
    if(ran AND CMAKE_STRIP)
        file(COPY_FILE ${program} ${program}-stripped)
        execute_process(COMMAND ${CMAKE_STRIP} ${program}-stripped RESULT_VARIABLE status
            OUTPUT_QUIET ERROR_VARIABLE err)
        if(NOT status STREQUAL "0")
            string(REGEX MATCH "[^\n]+" first_line "${err}")
            set(${result} OFF PARENT_SCOPE)
            set(${reason} "${CMAKE_STRIP} cannot strip a program ${linked} \
(${first_line}; -DCMAKE_STRIP= may name binutils' strip)" PARENT_SCOPE)
        endif()
    endif()
endfunction()

# Says in one line where the C library's start-up leaves the program's RELRO writable once it
# has relocated it, as musl's static one does: a test program linked as the program is
# (<linking>: static-pie, static or dynamic) reads the permissions of its own pages. An
# emulator's list of mappings is its own, so a cross build does not ask.
function(date_say_whether_relro_kept linking)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL Linux OR CMAKE_CROSSCOMPILING)
        return()
    endif()
    set(link_option "")
    if(NOT linking STREQUAL dynamic)
        set(link_option -${linking})
    endif()
    set(program ${CMAKE_CURRENT_BINARY_DIR}/link-probes/relro${link_option})
    date_build_with_libc(relro.cpp ${program} "${link_option}" built output)
    if(NOT built)
        date_link_refusal("${output}" refusal)
        message(STATUS "04-date: whether RELRO is read-only at run time is not known, since "
            "${refusal}")
        return()
    endif()
    execute_process(COMMAND ${program} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
    string(REGEX MATCH "[^\n]+" finding "${err}")
    if(status STREQUAL "1")
        message(STATUS "04-date: RELRO left writable at run time, since the C library's "
            "start-up does not protect it (${finding})")
    elseif(NOT status STREQUAL "0")
        message(STATUS "04-date: whether RELRO is read-only at run time is not known, since a "
            "test program of it stops at start (status ${status} ${finding})")
    endif()
endfunction()

# Stops configure where the build's flags move the stack guard on x86 (to another register or
# offset, or to a global word): both the own start-up and the C library set it only at the
# thread pointer's ABI offset, so every frame would check a word that nothing sets, and that is
# the same in every run, or a symbol that neither defines.
function(date_refuse_moved_stack_guard)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
    set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$" AND flags MATCHES
            "-mstack-protector-guard(=global|-reg=[^ ]*|-offset=[^ ]*|-symbol=[^ ]*)")
        message(FATAL_ERROR "04-date: ${CMAKE_MATCH_0} moves the stack guard from where the "
            "start-up sets it, so no frame's guard would be random: leave it out")
    endif()
endfunction()

# Sets <result> to the control-flow protection marks that the build's flags ask for (__CET__: 1
# for IBT, 2 for SHSTK).
function(date_asked_control_flow_marks result)
    separate_arguments(compile_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${compile_flags} -dM -E -x c++ /dev/null
        OUTPUT_VARIABLE predefined ERROR_QUIET)
    set(asked "")
    if(predefined MATCHES "#define __CET__ ([0-9]+)")
        if(CMAKE_MATCH_1 GREATER_EQUAL 2)
            list(APPEND asked SHSTK)
        endif()
        if(CMAKE_MATCH_1 EQUAL 1 OR CMAKE_MATCH_1 EQUAL 3)
            list(APPEND asked IBT)
        endif()
    endif()
    set(${result} ${asked} PARENT_SCOPE)
endfunction()

# Sets <result> to the marks that the program of the C library will carry: those asked for that
# the test program linked as it is kept. The link keeps a mark only when every object has it,
# and a C library whose own objects and start files carry none drops them all; that is said.
function(date_control_flow_marks_kept test_program result)
    date_asked_control_flow_marks(asked)
    set(kept "")
    if(asked AND CMAKE_READELF)
        execute_process(COMMAND ${CMAKE_READELF} -W --notes ${test_program}
            OUTPUT_VARIABLE notes ERROR_QUIET)
        string(REGEX MATCH "x86 feature: [^\n]*" features "${notes}")
        foreach(mark IN LISTS asked)
            if(features MATCHES "[ ,]${mark}(,|$)")
                list(APPEND kept ${mark})
            endif()
        endforeach()
        set(dropped ${asked})
        list(REMOVE_ITEM dropped ${kept} "")
        if(dropped)
            list(JOIN dropped ", " dropped)
            message(STATUS "04-date: no control-flow protection marks (${dropped}), since the C "
                "library's objects carry none and the link keeps a mark only where all have it")
        endif()
    endif()
    set(${result} ${kept} PARENT_SCOPE)
endfunction()

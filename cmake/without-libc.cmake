# SPDX-License-Identifier: MIT
# Whether the build's compiler, flags and linker can link a program without the C library, as
# the program's own start-up is linked: a test link of a small program. Flags that instrument
# the code (coverage, sanitizers, profiling, instrumented functions, trapping arithmetic) call a
# run-time library, which needs the C library.

# Sets <result> to whether the test link passed and, when it did not, <reason> to what stopped
# it (the functions that the flags call, or the linker's complaint) and <runtime_needed> to
# whether it was functions of a run-time library.
function(date_check_link_without_libc result reason runtime_needed)
    set(${runtime_needed} OFF PARENT_SCOPE)
    set(options -fPIE)
    foreach(target IN ITEMS lean_runtime hardening)
        get_target_property(target_options ${target} INTERFACE_COMPILE_OPTIONS)
        if(target_options)
            list(APPEND options ${target_options})
        endif()
    endforeach()
    if(CMAKE_BUILD_TYPE)
        set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
    endif()
    try_compile(linked ${CMAKE_CURRENT_BINARY_DIR}/without-libc-probe
        SOURCES ${PROJECT_SOURCE_DIR}/cmake/without-libc-probe.cpp
                ${DATE_START_UP_FOLDER}/runtime_support.cpp
        COMPILE_DEFINITIONS ${options} -fno-builtin
        LINK_OPTIONS -static-pie -nostdlib
        OUTPUT_VARIABLE output)
    set(${result} ${linked} PARENT_SCOPE)
    if(linked)
        return()
    endif()
    # bfd and gold say "undefined reference to `name'", lld "undefined symbol: name".
    string(REGEX MATCHALL "undefined (reference to `|symbol: )[A-Za-z0-9_.]+" missing "${output}")
    list(TRANSFORM missing REPLACE ".*[` ]" "")
    list(REMOVE_DUPLICATES missing)
    if(missing)
        list(SUBLIST missing 0 3 named)
        list(JOIN named ", " named)
        set(${reason} "the flags call a run-time library (${named})" PARENT_SCOPE)
        set(${runtime_needed} ON PARENT_SCOPE)
    elseif(output MATCHES "[^\n]*ld[.a-z]*: [^\n]*")
        set(${reason} "the linker refused: ${CMAKE_MATCH_0}" PARENT_SCOPE)
    else()
        set(${reason} "the test link failed" PARENT_SCOPE)
    endif()
endfunction()

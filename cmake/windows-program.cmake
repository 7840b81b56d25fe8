# SPDX-License-Identifier: MIT
# The Windows program, included by src/CMakeLists.txt: the domain with Windows' own reader,
# writes, screen line and error texts, linked into one file that needs nothing but Windows
# itself (the C and C++ runtimes are linked in).
target_sources(date_core PRIVATE
    system/windows_reader.cpp
    system/windows_screen_line.cpp
    system/windows_output.cpp
    error_text_windows.cpp)

add_executable(04-date 04-date.cpp)
target_link_libraries(04-date PRIVATE date_core project_warnings lean_runtime hardening)
set_target_properties(04-date PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
if(MSVC)
    set_target_properties(04-date PROPERTIES
        MSVC_RUNTIME_LIBRARY MultiThreaded$<$<CONFIG:Debug>:Debug>)
else()
    target_link_options(04-date PRIVATE -static)
endif()

# As src/CMakeLists.txt tells the tests and the package how the program is built.
set(DATE_PROGRAM_LINKING static PARENT_SCOPE)
set(DATE_OWN_START_UP OFF PARENT_SCOPE)
set(DATE_POSIX_LAYER OFF PARENT_SCOPE)

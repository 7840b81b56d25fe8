# SPDX-License-Identifier: MIT
# macOS on x86-64, cross-built with zig.
set(date_macos_processor x86_64)
set(date_macos_zig_target x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)

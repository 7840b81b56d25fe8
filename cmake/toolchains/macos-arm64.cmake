# SPDX-License-Identifier: MIT
# macOS on arm64 (Apple silicon), cross-built with zig.
set(date_macos_processor arm64)
set(date_macos_zig_target aarch64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)

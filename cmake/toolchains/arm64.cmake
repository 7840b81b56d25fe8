# SPDX-License-Identifier: MIT
# Debian's arm64, run under qemu-user.
set(date_cross_triplet aarch64-linux-gnu)
set(date_cross_processor aarch64)
set(date_cross_qemu aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

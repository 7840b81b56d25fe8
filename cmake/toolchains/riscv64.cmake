# SPDX-License-Identifier: MIT
# Debian's riscv64, run under qemu-user.
set(date_cross_triplet riscv64-linux-gnu)
set(date_cross_processor riscv64)
set(date_cross_qemu riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

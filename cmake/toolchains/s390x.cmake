# SPDX-License-Identifier: MIT
# Debian's s390x (big-endian), run under qemu-user.
set(date_cross_triplet s390x-linux-gnu)
set(date_cross_processor s390x)
set(date_cross_qemu s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

# SPDX-License-Identifier: MIT
# Debian's ppc64el, run under qemu-user.
set(date_cross_triplet powerpc64le-linux-gnu)
set(date_cross_processor ppc64le)
set(date_cross_qemu ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

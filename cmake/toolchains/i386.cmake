# SPDX-License-Identifier: MIT
# Debian's i386: run natively by its own loader.
set(date_cross_triplet i686-linux-gnu)
set(date_cross_processor i686)
set(date_cross_loader ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

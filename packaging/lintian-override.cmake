# SPDX-License-Identifier: MIT
# Run by the install of the debian-package component: installs the lintian override of the
# static program date_program as the ELF type in its header says it was linked, since lintian
# reads that type: an executable (EXEC) is a static program to it, a position-independent one
# (DYN) a shared library.
file(READ "${date_program}" header LIMIT 18 HEX)
# The type is the two bytes at offset 16, in the byte order that byte 5 names (1: little-endian).
string(SUBSTRING "${header}" 10 2 byte_order)
if(byte_order STREQUAL "01")
    string(SUBSTRING "${header}" 32 2 type)
else()
    string(SUBSTRING "${header}" 34 2 type)
endif()
if(type STREQUAL "02")
    set(linking fixed-address)
elseif(type STREQUAL "03")
    set(linking position-independent)
else()
    message(FATAL_ERROR "${date_program} is neither an executable nor position-independent")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${date_overrides_folder}" TYPE FILE
    RENAME 04-date FILES "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides-${linking}")

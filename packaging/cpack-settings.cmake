# SPDX-License-Identifier: MIT
# What every package of the program has, the Debian package and the Windows .zip: its name and
# version, the program stripped, the build tree's package/ folder, and the release's time
# stamps unless SOURCE_DATE_EPOCH says otherwise, so that two builds of one commit give the
# same bytes.
set(CPACK_PACKAGE_NAME 04-date)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake.in cpack-options.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-options.cmake)

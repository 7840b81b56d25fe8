# SPDX-License-Identifier: MIT
# A Debian package of the installed tool: `cpack` in a build tree writes it.
set(CPACK_GENERATOR DEB)
# The description quotes the dated line; without this its quotes would end the string early.
set(CPACK_VERBATIM_VARIABLES ON)
include(${CMAKE_CURRENT_LIST_DIR}/cpack-settings.cmake)
# The fields that the Debian build of the source release writes too: a field per line, the long
# description on the lines after its summary, each indented by one space.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/control-fields control_fields REGEX "^[^#]")
foreach(line IN LISTS control_fields)
    if(line MATCHES "^ (.*)")
        list(APPEND long_description "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([A-Za-z]+): (.*)")
        set(control_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
endforeach()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${control_Description}")
list(JOIN long_description "\n" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CONTACT "${control_Maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION ${control_Section})
set(CPACK_DEBIAN_PACKAGE_PRIORITY ${control_Priority})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package is of the architecture that the program was built for, which in a cross build is
# not the build machine's, which cpack would name.
find_program(DATE_DPKG_ARCHITECTURE dpkg-architecture)
if(DATE_DPKG_ARCHITECTURE AND CMAKE_CXX_LIBRARY_ARCHITECTURE)
    execute_process(
        COMMAND ${DATE_DPKG_ARCHITECTURE} --target-type ${CMAKE_CXX_LIBRARY_ARCHITECTURE}
            --query DEB_TARGET_ARCH
        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
elseif(CMAKE_CROSSCOMPILING)
    message(WARNING "dpkg-architecture is missing (Debian package dpkg-dev): a package of this "
        "cross build would name the build machine's architecture")
endif()
get_target_property(program_linking 04-date DATE_PROGRAM_LINKING)
if(program_linking STREQUAL dynamic)
    # Only the C library is loaded; dpkg-shlibdeps names its version.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    # Only the Debian package needs the override: it is left out of `cmake --install`. Which one
    # it needs is known only once the program is linked.
    install(CODE "set(date_program \"$<TARGET_FILE:04-date>\")
        set(date_overrides_folder ${CMAKE_INSTALL_DATADIR}/lintian/overrides)"
        COMPONENT debian-package EXCLUDE_FROM_ALL)
    install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/lintian-override.cmake
        COMPONENT debian-package EXCLUDE_FROM_ALL)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} ALL /
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} debian-package /)

# The package's modes are the umask's nowhere, so that two builds of one commit give the same
# bytes.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staged-folder-modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-member-modes.cmake)
# The source package is the source release, not a copy of whatever the source folder holds.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_SOURCE_IGNORE_FILES "/")
configure_file(${CMAKE_CURRENT_LIST_DIR}/source-package.cmake source-package.cmake @ONLY)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_BINARY_DIR}/source-package.cmake)
include(CPack)

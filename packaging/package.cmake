# SPDX-License-Identifier: MIT
# A Debian package of the installed tool: `cpack` in a build tree writes it.
set(CPACK_GENERATOR DEB)
# The description quotes the dated line; without this its quotes would end the string early.
set(CPACK_VERBATIM_VARIABLES ON)
include(${CMAKE_CURRENT_LIST_DIR}/cpack-settings.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a date typed as mm/dd/yy into the long dating formula")
# Lines of at most 80 columns, as Debian's policy has the long description.
set(CPACK_PACKAGE_DESCRIPTION "04-date asks for a date typed as month/day/two-digit year and answers
with the dating formula used on documents, such as
\"Dated this 19th day of July, 2014.\"")
set(CPACK_PACKAGE_CONTACT "The 04-date developers <developers@04-date.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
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
if(DATE_PROGRAM_LINKING STREQUAL dynamic)
    # Only the C library is loaded; dpkg-shlibdeps names its version.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    # Only the Debian package needs the override: it is left out of `cmake --install`.
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides-${DATE_PROGRAM_LINKING}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME 04-date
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

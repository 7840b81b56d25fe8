# SPDX-License-Identifier: MIT
# A Debian package of the installed tool: `cpack` in a build tree writes it.
set(CPACK_GENERATOR DEB)
# The description quotes the dated line; without this its quotes would end the string early.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME 04-date)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a date typed as mm/dd/yy into the long dating formula")
set(CPACK_PACKAGE_DESCRIPTION "04-date asks for a date typed as month/day/two-digit year and \
answers with the dating formula used on documents, such as \"Dated this 19th day of July, 2014.\"")
set(CPACK_PACKAGE_CONTACT "04-date developers <developers@04-date.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
if(DATE_LINK_DYNAMIC)
    # Only the C library is loaded; dpkg-shlibdeps names its version.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

# SPDX-License-Identifier: MIT
# The Windows program as a .zip: `cpack` in a build tree writes it, holding 04-date.exe, the
# licence and a short readme in one folder, the texts with Windows line ends.
install(TARGETS 04-date RUNTIME DESTINATION .)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
include(${CMAKE_CURRENT_LIST_DIR}/cpack-settings.cmake)
set(CPACK_SYSTEM_NAME windows-x86_64)
include(CPack)

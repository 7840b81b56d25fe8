# SPDX-License-Identifier: MIT
# The Windows program as a .zip: `cpack` in a build tree writes it, holding 04-date.exe, the
# licence and a short readme in one folder, the texts with Windows line ends.
install(TARGETS 04-date RUNTIME DESTINATION .)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
include(${CMAKE_CURRENT_LIST_DIR}/cpack-settings.cmake)
# Named by the processor that it runs on, as MinGW-w64's triplets name it (MSVC's x64 says AMD64).
# A cross configuration names it only where a toolchain file does.
if(NOT CMAKE_SYSTEM_PROCESSOR)
    message(FATAL_ERROR "Configuring for Windows needs CMAKE_SYSTEM_PROCESSOR (x86_64 or i686): give -DCMAKE_SYSTEM_PROCESSOR=..., or a toolchain file from cmake/toolchains (cmake --preset windows)")
endif()
string(REPLACE AMD64 x86_64 processor "${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_SYSTEM_NAME windows-${processor})
include(CPack)

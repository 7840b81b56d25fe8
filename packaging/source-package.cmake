# SPDX-License-Identifier: MIT
# Run by `cpack --config CPackSourceConfig.cmake` (`make package_source`): the source package
# is the source release itself, made from git as the dist target makes it.
set(SOURCE @PROJECT_SOURCE_DIR@)
set(NAME @DATE_RELEASE_NAME@)
set(EPOCH @DATE_RELEASE_EPOCH@)
set(OUTPUT ${CPACK_TOPLEVEL_DIRECTORY}/${NAME}.tar.gz)
include(@PROJECT_SOURCE_DIR@/cmake/source-release.cmake)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${OUTPUT})

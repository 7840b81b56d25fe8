# SPDX-License-Identifier: MIT
# `dist`: the source release, build/dist/04-date-VERSION.tar.gz in the dist preset, dated as
# the release that NEWS names first.
set(DATE_RELEASE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DNAME=${DATE_RELEASE_NAME}
        -DEPOCH=${DATE_RELEASE_EPOCH} -DOUTPUT=${PROJECT_BINARY_DIR}/${DATE_RELEASE_NAME}.tar.gz
        -P ${CMAKE_CURRENT_LIST_DIR}/source-release.cmake
    VERBATIM)

# SPDX-License-Identifier: MIT
# Copied into each build tree and run there as `cmake -P BUILD/uninstall.cmake`: removes what
# the last `cmake --install` of that tree installed, as CMake's install_manifest.txt lists it,
# from the DESTDIR it went to, then those of the folders that the install made which are left
# empty, as packaging/install-folders.cmake recorded them. Folders that were there before the
# install stay, empty or not.
set(manifest ${CMAKE_CURRENT_LIST_DIR}/install_manifest.txt)
set(record ${CMAKE_CURRENT_LIST_DIR}/install_folders.cmake)
if(NOT EXISTS ${manifest} OR NOT EXISTS ${record})
    message(FATAL_ERROR "Nothing to uninstall: ${CMAKE_CURRENT_LIST_DIR} has no install recorded")
endif()
include(${record})
if(date_manifest_is_cpacks)
    message(FATAL_ERROR "The last install of ${CMAKE_CURRENT_LIST_DIR} was cpack's, whose "
        "manifest replaced yours: install again as you did, then uninstall")
endif()

file(STRINGS ${manifest} files)
foreach(file IN LISTS files)
    # The manifest names each file without the DESTDIR that it was installed under.
    set(path "${date_installed_destdir}${file}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        file(REMOVE "${path}")
        message(STATUS "Removed: ${path}")
    else()
        message(STATUS "Already gone: ${path}")
    endif()
endforeach()

# Each folder comes before the one that holds it.
list(SORT date_installed_folders ORDER DESCENDING)
foreach(folder IN LISTS date_installed_folders)
    if(NOT IS_DIRECTORY "${folder}")
        continue()
    endif()
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(left)
        message(STATUS "Kept, not empty: ${folder}")
    else()
        file(REMOVE_RECURSE "${folder}")
        message(STATUS "Removed: ${folder}")
    endif()
endforeach()
file(REMOVE ${record})

# SPDX-License-Identifier: MIT
# Run by `cmake --install` before it installs any file: makes the folders that the files go to,
# date_install_folders (relative to the prefix, or absolute), 0755 under any umask, and records
# those it made, with the DESTDIR and prefix, in date_install_record for the uninstall
# (packaging/uninstall.cmake). file(INSTALL) would make them itself, but hands
# CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS to mkdir(2), which narrows the mode by the umask,
# and never sets it after. An install again to the same place keeps the record of the folders
# that an earlier one made.
function(date_make_install_folders)
    set(destdir "$ENV{DESTDIR}")
    set(made)
    foreach(folder IN LISTS date_install_folders)
        if(NOT IS_ABSOLUTE "${folder}")
            set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
        endif()
        get_filename_component(path "${destdir}${folder}" ABSOLUTE)
        set(missing)
        while(NOT IS_DIRECTORY "${path}")
            list(PREPEND missing "${path}")
            get_filename_component(path "${path}" DIRECTORY)
        endwhile()
        foreach(path IN LISTS missing)
            file(MAKE_DIRECTORY "${path}")
            file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
            list(APPEND made "${path}")
        endforeach()
    endforeach()

    # cpack stages its package under a folder of this name, which it removes itself; its install
    # rewrites install_manifest.txt all the same, so the record keeps the install before it and
    # says that its manifest is gone, and the uninstall refuses.
    if(destdir MATCHES "/_CPack_Packages/")
        file(APPEND "${date_install_record}" "set(date_manifest_is_cpacks ON)\n")
        return()
    endif()
    if(EXISTS "${date_install_record}")
        include("${date_install_record}")
        if(date_installed_destdir STREQUAL destdir
                AND date_installed_prefix STREQUAL CMAKE_INSTALL_PREFIX)
            foreach(folder IN LISTS date_installed_folders)
                if(IS_DIRECTORY "${folder}")
                    list(APPEND made "${folder}")
                endif()
            endforeach()
        endif()
    endif()
    list(REMOVE_DUPLICATES made)
    file(WRITE "${date_install_record}"
        "# The last install of this build tree: its DESTDIR and prefix, and the folders it made.\n"
        "set(date_installed_destdir [==[${destdir}]==])\n"
        "set(date_installed_prefix [==[${CMAKE_INSTALL_PREFIX}]==])\n"
        "set(date_installed_folders [==[${made}]==])\n")
endfunction()
date_make_install_folders()

# SPDX-License-Identifier: MIT
# Run by cpack once it has written the packages: cpack gives each member of a .deb's ar archive
# the mode that the umask gave its file, so the same tree would give other bytes under another
# umask. Each member's mode is set to 0644, as dpkg-deb writes it.
set(ar_magic_size 8)
set(header_size 60)
set(mode_field_offset 40)
set(size_field_offset 48)
set(mode_field ${CPACK_TOPLEVEL_DIRECTORY}/deb-member-mode)
file(WRITE ${mode_field} "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(SIZE ${package} package_size)
    set(member ${ar_magic_size})
    while(member LESS package_size)
        file(READ ${package} header OFFSET ${member} LIMIT ${header_size})
        string(SUBSTRING "${header}" ${size_field_offset} 10 member_size)
        string(STRIP "${member_size}" member_size)
        math(EXPR mode_at "${member} + ${mode_field_offset}")
        execute_process(
            COMMAND dd of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
            INPUT_FILE ${mode_field}
            COMMAND_ERROR_IS_FATAL ANY)
        # Members start at even offsets.
        math(EXPR member "${member} + ${header_size} + ${member_size} + ${member_size} % 2")
    endwhile()
endforeach()
file(REMOVE ${mode_field})

# SPDX-License-Identifier: MIT
# Run as `cmake -P`: writes the source release of the commit checked out in SOURCE as OUTPUT,
# a tarball of exactly its tracked files under NAME/. The entries are sorted, owned by 0:0 with
# no names, dated EPOCH and given modes that no umask changes, and gzip leaves out its own name
# and time, so that one commit always gives the same bytes. Needs git, tar and gzip.
foreach(setting SOURCE NAME EPOCH OUTPUT)
    if(NOT DEFINED ${setting})
        message(FATAL_ERROR "source-release.cmake: ${setting} is not set")
    endif()
endforeach()

# git looks upwards for a repository, so a folder without one of its own inside another (a home
# folder kept in git, a project committed inside a larger one) would give that one's files.
execute_process(COMMAND git -C ${SOURCE} rev-parse --show-toplevel
    OUTPUT_VARIABLE top RESULT_VARIABLE not_a_checkout OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
file(REAL_PATH "${SOURCE}" source_folder)
if(NOT not_a_checkout)
    file(REAL_PATH "${top}" top)
endif()
if(not_a_checkout OR NOT top STREQUAL source_folder)
    message(FATAL_ERROR "A source release is made from the top of the project's own git "
        "checkout; ${SOURCE} is none")
endif()
execute_process(COMMAND git -C ${SOURCE} rev-parse --verify --quiet HEAD
    OUTPUT_QUIET RESULT_VARIABLE no_commit)
if(no_commit)
    message(FATAL_ERROR "A source release holds a commit; ${SOURCE} has none yet")
endif()
execute_process(COMMAND git -C ${SOURCE} status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(changed)
    message(FATAL_ERROR "A source release holds a commit: commit or stash these changes "
        "first:\n${changed}")
endif()

# Each file is the commit's own blob, as git stores it: git archive and a checkout pass the
# blobs through the maker's settings (core.autocrlf, core.eol, attributes, filters), which would
# change bytes. tar packs them dated by the release and with modes that the umask of their
# extraction cannot reach.
execute_process(COMMAND git -C ${SOURCE} -c core.quotePath=false ls-tree -r --full-tree
        "--format=%(objectmode) %(objecttype) %(objectname) %(path)" HEAD
    OUTPUT_VARIABLE entries OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" entries "${entries}")
set(tree ${OUTPUT}.tree)
file(REMOVE_RECURSE ${tree})
foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^(100644|100755) blob ([0-9a-f]+) ([^\"].*)$")
        message(FATAL_ERROR "A source release holds plain files and executables; the commit "
            "has: ${entry}")
    endif()
    set(file ${tree}/${NAME}/${CMAKE_MATCH_3})
    get_filename_component(folder ${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND git -C ${SOURCE} cat-file blob ${CMAKE_MATCH_2}
        OUTPUT_FILE ${file}
        COMMAND_ERROR_IS_FATAL ANY)
    if(CMAKE_MATCH_1 STREQUAL 100755)
        file(CHMOD ${file} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endif()
endforeach()
execute_process(
    COMMAND tar --create --file=- --format=gnu --sort=name --mtime=@${EPOCH}
        --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --directory=${tree} ${NAME}
    COMMAND gzip -9n
    OUTPUT_FILE ${OUTPUT}.part
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUTPUT}.part ${OUTPUT})
file(REMOVE_RECURSE ${tree})
message(STATUS "Source release: ${OUTPUT}")

# SPDX-License-Identifier: MIT
# The release that NEWS names first (in the Debian changelog's form): its version must be the
# project's, and its date is the manual's date and the packages' timestamp, so that a build of
# one commit gives the same files wherever and whenever it is made.
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS release_lines REGEX "^(04-date \\(| -- )")
list(GET release_lines 0 release_heading)
list(GET release_lines 1 release_signature)
string(REGEX REPLACE "^04-date \\(([^)]+)\\).*" "\\1" release_version "${release_heading}")
if(NOT release_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "NEWS begins with release ${release_version}, but the project is "
        "version ${PROJECT_VERSION}: add the release's entry to NEWS, or set the version")
endif()

# 04-date.spec and the PKGBUILD name the version too, on the line that pattern matches.
function(date_check_packaged_version file pattern)
    file(STRINGS ${PROJECT_SOURCE_DIR}/${file} version_line REGEX "${pattern}")
    string(REGEX REPLACE "${pattern}" "\\1" packaged_version "${version_line}")
    if(NOT packaged_version STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "${file} packages version ${packaged_version}, but the project is "
            "version ${PROJECT_VERSION}: set it there too")
    endif()
endfunction()
date_check_packaged_version(packaging/rpm/04-date.spec "^Version:[ ]+(.+)$")
date_check_packaged_version(packaging/arch/PKGBUILD "^pkgver=(.+)$")

set(date_pattern "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) \\+0000$")
if(NOT release_signature MATCHES "${date_pattern}")
    message(FATAL_ERROR "NEWS: the date of its top entry, release ${release_version}, is not in "
        "the form 'Tue, 22 Dec 2026 09:00:00 +0000': ${release_signature}")
endif()
math(EXPR day "${CMAKE_MATCH_1}")  # without a leading zero
set(year ${CMAKE_MATCH_3})
math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")

# Days since 1970-01-01 of a date in the proleptic Gregorian calendar, with the year taken to
# start in March, so that the leap day ends it.
set(march_year ${year})
set(months_since_march ${month})
if(month LESS_EQUAL 2)
    math(EXPR march_year "${year} - 1")
    math(EXPR months_since_march "${month} + 9")
else()
    math(EXPR months_since_march "${month} - 3")
endif()
math(EXPR era "${march_year} / 400")
math(EXPR year_of_era "${march_year} - ${era} * 400")
math(EXPR day_of_year "(153 * ${months_since_march} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")

math(EXPR DATE_RELEASE_EPOCH "${days} * 86400 + ${seconds_of_day}")
if(month LESS 10)
    set(month 0${month})
endif()
if(day LESS 10)
    set(day 0${day})
endif()
set(DATE_RELEASE_DAY ${year}-${month}-${day})

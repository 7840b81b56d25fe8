# shellcheck shell=sh
# SPDX-License-Identifier: MIT
# Sourced by the packaging tests: a tool that a test cannot do without, one that a test is
# about, each named with the Debian package that brings it when it is missing; the package
# that the tests examine, and the built program run as its architecture needs.

# Without this tool the test fails.
need() {
    command -v "$1" >/dev/null || { echo "$1 is missing: install the Debian package $2"; exit 1; }
}

# Without this tool there is nothing to check: ctest reads the status 77 as skipped.
skip_without() {
    command -v "$1" >/dev/null && return 0
    echo "skipped, because $1 is missing: install the Debian package $2"
    exit 77
}

# The path of the one Debian package in folder $1.
package_in() {
    ls "$1"/04-date_*.deb
}

# Runs a program of the build's architecture: in a cross build, under the emulator whose
# command DATE_EMULATOR holds.
run_built() {
    # shellcheck disable=SC2086 # the emulator's command is several words
    ${DATE_EMULATOR:-} "$@"
}

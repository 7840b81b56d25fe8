# SPDX-License-Identifier: MIT
# Sourced by the packaging tests: a tool that a test cannot do without, or one that only adds a
# check, each named with the Debian package that brings it when it is missing.
need() {
    command -v "$1" >/dev/null || { echo "$1 is missing: install the Debian package $2"; exit 1; }
}
have() {
    command -v "$1" >/dev/null && return 0
    echo "$1 is missing (Debian package $2): $3 not checked"
    return 1
}
# Runs a program of the build's architecture: in a cross build, under the emulator whose
# command DATE_EMULATOR holds.
run_built() {
    # shellcheck disable=SC2086 # the emulator's command is several words
    ${DATE_EMULATOR:-} "$@"
}

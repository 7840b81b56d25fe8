# shellcheck shell=sh
# SPDX-License-Identifier: MIT
# Sourced by the scripts that build the release as a packager does, in a folder holding the
# release NAME.tar.gz: the README's own commands are run, word for word, so that what CI builds
# is what a packager who types them gets. Set name to NAME first.

readme=$PWD/README.release.md
# shellcheck disable=SC2154 # set by the sourcing script
tar -xzf "$name.tar.gz" -O "$name/README.md" >"$readme"

# Runs the command $1 as the release's README has it on a line of its own (a comment may
# follow), with VERSION standing for the release's version; fails where the README has no
# such line.
run_as_the_readme_says() {
    awk -v command="$1" '$0 == command || (index($0, command "  ") == 1 &&
        substr($0, length(command) + 1) ~ /^  +# /) { found = 1 } END { exit !found }' \
        "$readme" || { echo "README.md has no line: $1"; return 1; }
    sh -c "$(printf '%s\n' "$1" | sed "s/VERSION/${name#04-date-}/g")"
}

# Fails where build log $1 shows a test compiled: the build was to leave the tests out.
built_no_tests() {
    if grep -q 'Building CXX object tests/' "$1"; then
        echo "$1: tests were built, where the build was to leave them out"
        return 1
    fi
    echo "$1: no tests built"
}

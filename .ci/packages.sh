# shellcheck shell=bash disable=SC2034 # the lists are for the scripts that source this
# SPDX-License-Identifier: MIT
# Sourced by the CI scripts that install what they need: each stage's Debian packages, by name,
# and a function that installs those that dpkg does not hold installed. A package is asked for
# by name, not by a command of it: makepkg's command is there without the pacman that it runs.
# .ci/install-tools installs every list at once.

# The README's quick start, and make for the presets' generator; what the suite, the builds of
# the matrix and the style checks run besides. Their stages install nothing themselves.
suite_needs=(
    g++ cmake make libgtest-dev groff-base man-db strace
    mandoc dpkg dpkg-dev lintian clang lld shellcheck clang-tidy clang-format
    # The build with libc++ 14, whose tests build GoogleTest from its sources.
    clang-14 libc++-14-dev libc++abi-14-dev googletest
    # clang's -m32 build, which takes the i386 cross toolchain's files (g++-multilib would
    # remove the cross compilers), and whose tests run on i386's shared libraries.
    g++-i686-linux-gnu libstdc++6:i386
)
debian_package_needs=(dpkg-dev debhelper lintian blhc)
# makepkg runs pacman, which Debian's makepkg does not pull in, packs with bsdtar and runs
# package() under fakeroot.
rpm_arch_package_needs=(rpm rpmlint makepkg pacman-package-manager libarchive-tools fakeroot)
# The toolchains for other systems come without the packages they recommend. GoogleTest is
# built from Debian's sources for each target; jq reads a cross build's compile commands.
platforms_needs=(googletest qemu-user-static jq)
# Each Linux architecture's cross compiler, by the preset that builds with it.
declare -A cross_compiler_needs=(
    [cross-i386]=g++-i686-linux-gnu
    [cross-arm64]=g++-aarch64-linux-gnu
    [cross-riscv64]=g++-riscv64-linux-gnu
    [cross-ppc64el]=g++-powerpc64le-linux-gnu
    [cross-s390x]=g++-s390x-linux-gnu
)
# zig comes from npm; llvm 16 reads and edits its Mach-O programs.
macos_needs=(npm llvm-16)
# The Windows program's, by the preset that builds it: each runs its suite under Wine, the
# console's test in tmux. clang takes its C++ library from MinGW-w64's g++; 32-bit Wine is
# Debian's i386 package.
windows_common_needs=(googletest tmux)
declare -A windows_needs=(
    [windows]="g++-mingw-w64-x86-64-posix wine64 clang-tidy"
    [windows-clang]="clang-16 lld-16 g++-mingw-w64-x86-64-posix wine64"
    [windows-i686]="g++-mingw-w64-i686-posix wine32:i386"
)

# What .ci/fresh-debian-root makes its Debian root with; no stage needs it.
fresh_root_needs=(mmdebstrap)

# Prints the packages named that dpkg does not hold installed, nor any installed package
# provides: a machine's own build of node provides npm, which Debian's npm would replace. A
# package of another architecture is named with it, as wine32:i386.
missing_packages() {
    local -A installed
    local package
    while read -r package; do
        installed[$package]=1
    done < <(dpkg-query -W -f='${db:Status-Status}\t${Package}\t${Architecture}\t${Provides}\n' |
        awk -F '\t' -v native="$(dpkg --print-architecture)" '$1 == "installed" {
            n = split($2 ", " $4, names, ", *")
            for (i = 1; i <= n; i++) {
                sub(/ *\(.*/, "", names[i])
                if (names[i] == "") continue
                print names[i] ":" $3
                if ($3 == native || $3 == "all") print names[i]
            }
        }')
    for package in "$@"; do
        [[ -n ${installed[$package]:-} ]] || echo "$package"
    done
}

# Installs the packages named that are missing, without the packages they recommend when the
# first argument is --no-install-recommends. The package lists are updated once, before the
# first install.
apt_lists_updated=
install_missing() {
    local options=() missing
    if [[ ${1:-} == --no-install-recommends ]]; then
        options=("$1")
        shift
    fi
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]} > 0)) || return 0
    echo "installing: ${missing[*]}"
    # A package of another architecture needs that architecture known to dpkg, and its lists.
    if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386
    then
        dpkg --add-architecture i386
        apt_lists_updated=
    fi
    if [[ -z $apt_lists_updated ]]; then
        apt-get update -qq
        apt_lists_updated=yes
    fi
    apt-get install -y -qq "${options[@]}" "${missing[@]}"
}

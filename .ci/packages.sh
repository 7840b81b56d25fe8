# shellcheck shell=bash disable=SC2034 # the lists are for the scripts that source this
# SPDX-License-Identifier: MIT
# Sourced by the CI scripts that install what they need: each stage's Debian packages, as a
# command, or an absolute path to a file, and the package that provides it; and a function that
# installs those that are missing. .ci/install-tools installs every list at once.

# What the suite, the builds of the matrix and the style checks run; their stages install
# nothing themselves.
suite_needs=(
    groff:groff-base man:man-db mandoc:mandoc dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev
    lintian:lintian clang++:clang ld.lld:lld strace:strace shellcheck:shellcheck
    clang-tidy:clang-tidy clang-format:clang-format
    # The build with libc++ 14, whose tests build GoogleTest from its sources.
    clang++-14:clang-14 /usr/lib/llvm-14/lib/libc++.so:libc++-14-dev
    /usr/lib/llvm-14/lib/libc++abi.so:libc++abi-14-dev
    /usr/src/googletest/CMakeLists.txt:googletest
)
debian_package_needs=(dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian blhc:blhc)
# makepkg packs with bsdtar, runs package() under fakeroot, and stops without pacman.
rpm_arch_package_needs=(rpmbuild:rpm rpmlint:rpmlint makepkg:makepkg bsdtar:libarchive-tools
    fakeroot:fakeroot pacman:pacman-package-manager)
# The toolchains for other systems come without the packages they recommend. GoogleTest is
# built from Debian's sources for each target.
platforms_needs=(/usr/src/googletest/CMakeLists.txt:googletest
    qemu-aarch64-static:qemu-user-static)
# Each Linux architecture's cross compiler, by the preset that builds with it.
declare -A cross_compiler_needs=(
    [cross-i386]=i686-linux-gnu-g++:g++-i686-linux-gnu
    [cross-arm64]=aarch64-linux-gnu-g++:g++-aarch64-linux-gnu
    [cross-riscv64]=riscv64-linux-gnu-g++:g++-riscv64-linux-gnu
    [cross-ppc64el]=powerpc64le-linux-gnu-g++:g++-powerpc64le-linux-gnu
    [cross-s390x]=s390x-linux-gnu-g++:g++-s390x-linux-gnu
)
# zig comes from npm; llvm reads and edits its Mach-O programs.
macos_needs=(npm:npm llvm-nm-16:llvm-16 llvm-install-name-tool-16:llvm-16)
# The Windows program's, by the preset that builds it: each runs its suite under Wine, the
# console's test in tmux. clang takes its C++ library from MinGW-w64's g++; 32-bit Wine is
# Debian's i386 package.
windows_common_needs=(/usr/src/googletest/CMakeLists.txt:googletest tmux:tmux)
declare -A windows_needs=(
    [windows]="x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
        /usr/lib/wine/wine64:wine64 clang-tidy:clang-tidy"
    [windows-clang]="clang++-16:clang-16 /usr/lib/llvm-16/bin/ld.lld:lld-16
        x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix /usr/lib/wine/wine64:wine64"
    [windows-i686]="i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix
        /usr/lib/wine/wine:wine32:i386"
)

# Prints the packages of the needs named whose command or file is missing.
missing_packages() {
    local need tool
    for need in "$@"; do
        tool=${need%%:*}
        if [[ $tool == /* ]]; then
            [[ -e $tool ]] || echo "${need#*:}"
        else
            command -v "$tool" >/dev/null || echo "${need#*:}"
        fi
    done
}

# Installs the packages of the needs named that are missing, without the packages they
# recommend when the first argument is --no-install-recommends. The package lists are updated
# once, before the first install.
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

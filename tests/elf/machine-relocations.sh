# shellcheck shell=sh disable=SC2034 # the names are for the scripts that source this
# SPDX-License-Identifier: MIT
# The relocation types that the ELF tests look for, by the machine that an ELF file's header
# names: a new architecture of the own start-up adds its row, and a file of a machine without
# one stops the test that reads it, rather than pass it unread. (The fixture test writes the
# fields of a 64-bit little-endian file.)
# Sourced by the tests of tests/elf; machine_relocations FILE sets, for FILE's machine:
#   absolute_types   an extended regular expression of the types that hold an absolute address
#   absolute_type    the number and name of the type of a 64-bit absolute address
#   irelative_type   those of the type that the C library's start-up resolves by a call
#   tls_offset_type  those of a 64-bit offset in thread-local storage
machine_relocations() {
    machine=$(LC_ALL=C readelf -h "$1" | sed -n 's/^ *Machine: *//p')
    case $machine in
        "Advanced Micro Devices X86-64")
            absolute_types='R_X86_64_(64|32S?)'
            absolute_type='1 R_X86_64_64'
            irelative_type='37 R_X86_64_IRELATIVE'
            tls_offset_type='18 R_X86_64_TPOFF64'
            ;;
        *)
            echo "$1: no relocation types for its machine (${machine:-none named}) in" \
                "tests/elf/machine-relocations.sh: add its row there" >&2
            exit 1
            ;;
    esac
}

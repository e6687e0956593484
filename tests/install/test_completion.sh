#!/usr/bin/env bash
# The bash completion of vqtool, as bash runs it: commands, a command's options read from its
# help, the names of ./vq_devices, the forms of firmware.   test_completion.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '# comment\nVQ-1234\nVQ BENCH = /dev/rfcomm0\n\nVQ-DEMO = tcp:127.0.0.1:7777\n' >"$tmp/vq_devices"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Completes the words of a command line (the last one being completed) and prints the answers.
complete_line() {
  (cd "$tmp" && PATH="$build/tools:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1/doc/vqtool.bash-completion"
    shift
    COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _vqtool vqtool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion "$root" "$@")
}

expect() {
  local want=$1; shift
  local got
  got=$(complete_line "$@" | sort | tr '\n' ' ')
  [ "$got" = "$want " ] || fail "vqtool ${*}: '$got' instead of '$want'"
}

expect "firmware" vqtool fi
expect "delete devices download" vqtool d
expect "--yes" vqtool delete VQ-1234 --y
expect "--boot-loader" vqtool firmware program X f.efeed --bo
expect "list" vqtool firmware l
expect "VQ BENCH" vqtool info "VQ B"
expect "VQ-1234 VQ-DEMO" vqtool download VQ-
expect "polski" vqtool show a.meas --language p
expect "printer" vqtool help pri
expect "pair" vqtool devices pa
expect "VQ-1234 VQ-DEMO" vqtool devices remove VQ-
echo PASS

#!/usr/bin/env bash
# The bash completion of vqtool, as bash runs it: commands, a command's options and values read
# from its help, the names of vq_devices quoted for the shell, set and PDF files, the forms of
# firmware and devices, all in the folder of --workdir DIR when one is given.
#   test_completion.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '# comment\nVQ-1234\nVQ BENCH = /dev/rfcomm0\n\nVQ-DEMO = tcp:127.0.0.1:7777\n' >"$tmp/vq_devices"
touch "$tmp/a.meas" "$tmp/b.meas" "$tmp/o.pdf" "$tmp/x.txt"
mkdir -p "$tmp/work dir/languages" "$tmp/folder"
printf 'Stall 3 = tcp:127.0.0.1:7777\nStall 12\n' >"$tmp/work dir/vq_devices"
touch "$tmp/work dir/VQ-9 (  1).meas" "$tmp/work dir/languages/deutsch.lang"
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
# Names with blanks come back quoted for the shell; inside an opened quote as they are.
expect 'VQ\ BENCH' vqtool info "VQ B"
expect 'VQ\ BENCH' vqtool info 'VQ\ B'
expect "VQ BENCH" vqtool info '"VQ B'
expect 'VQ\ BENCH' vqtool firmware program 'VQ\ '
# --workdir DIR: the names and sets of DIR.
expect 'Stall\ 12 Stall\ 3' vqtool --workdir "work dir" info St
expect 'Stall\ 3' vqtool --workdir=work\ dir delete 'Stall\ 3'
# File names come as they are (bash quotes them itself for a file completion), with the folders
# to go into.
expect 'VQ-9 (  1).meas languages' vqtool --workdir "work dir" show ""
expect "deutsch" vqtool --workdir "work dir" show x.meas --language d
expect "folder work dir" vqtool --workdir ""
# Each command's own options and the values they take: a number or a list offers nothing.
expect "--timeout --trace" vqtool firmware list --t
expect "" vqtool firmware list --timeout ""
expect "" vqtool firmware list --timeout=
expect "" vqtool devices scan --seconds ""
expect "--seconds" vqtool devices scan --se
expect "" vqtool pdf a.meas o.pdf --only ""
expect "--dot --help --language --only --rate -o" vqtool csv a.meas -
expect "a.meas b.meas folder o.pdf vq_devices work dir x.txt" vqtool csv a.meas -o ""
expect "a.meas b.meas folder work dir" vqtool report ""
expect "folder o.pdf work dir" vqtool report a.meas ""
expect "a.meas b.meas folder o.pdf vq_devices work dir x.txt" vqtool report a.meas o.pdf --info ""
expect "" vqtool report a.meas o.pdf ""
expect "english polski" vqtool report a.meas o.pdf --language=""
# After "--" no option is offered; a new name is the user's own.
expect "" vqtool show -- --j
expect "" vqtool devices add ""
expect "get list program server" vqtool firmware ""
expect "VQ-1234 VQ-DEMO" vqtool download VQ-
expect "polski" vqtool show a.meas --language p
expect "printer" vqtool help pri
expect "pair" vqtool devices pa
expect "VQ-1234 VQ-DEMO" vqtool devices remove VQ-
echo PASS

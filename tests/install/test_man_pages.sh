#!/usr/bin/env bash
# The manual pages made at build time: vqtool's has a section for every command its --help lists,
# each with the command's options, exit codes and example, as "vqtool help COMMAND" prints them;
# vq-sim's names no source file; vq-service's describes the working folder, its files and the
# keys.   test_man_pages.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
# The page as man shows it, runs of blanks as one.
page() { zcat "$build/doc/$1.1.gz" | MANWIDTH=200 man -l - 2>/dev/null | col -bx | sed 's/  */ /g'; }
squeeze() { sed -e 's/  */ /g' -e 's/^ //'; }

vqtool=$(page vqtool)
# awk stops reading early: it reads here-strings, never a pipe whose writer would then fail
# (pipefail), and vqtool's help is taken whole first.
help=$("$build/tools/vqtool" --help)
commands=$(awk '/^commands:/ {on = 1; next} on && /^$/ {exit} on && /^  [^ ]/ {print $1}' <<<"$help")
[ "$(echo "$commands" | wc -l)" -ge 13 ] || fail "vqtool --help lists too few commands"
# The COMMANDS section, one subsection a command.
section=$(awk '/^COMMANDS/ {on = 1; next} on && /^[A-Z]/ {exit} on' <<<"$vqtool")
for command in $commands; do
  part=$(awk -v c="$command" '$0 == " " c {on = 1; next} on && /^ [a-z-]+$/ {exit} on' <<<"$section")
  [ -n "$part" ] || fail "vqtool.1 has no section for $command"
  for want in "usage: vqtool $command" "Exit status:" " 64 bad arguments" "Example:" " vqtool $command"; do
    grep -qF -- "$want" <<<"$part" || fail "vqtool.1, $command: no '$want'"
  done
  # The same words as the command's help (indentation aside).
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    grep -qF -- "$(echo "$line" | squeeze)" <<<"$part" || fail "vqtool.1, $command: '$line' of its help is missing"
  done < <("$build/tools/vqtool" help "$command")
done
grep -qF -- "--NAME=VALUE is the same as --NAME VALUE" <<<"$vqtool" || fail "vqtool.1 does not say --NAME=VALUE"

sim=$(page vq-sim)
if grep -Eo '[A-Za-z_/]+\.(cpp|h|py)\b' <<<"$sim"; then fail "vq-sim.1 names a source file"; fi
grep -q -- "--bandwidth" <<<"$sim" || fail "vq-sim.1 lacks its options"

service=$(page vq-service)
for want in "WORKING FOLDER" "~/VQ-SERVICE" "--workdir DIR" "FILES" "vq_devices" "kryteria" "lang_choosed" \
            "resources/settings.container" "KEYS" "Ctrl+O" "Ctrl+P" "F1" "Ctrl+A" "EXIT STATUS" "64" "69"; do
  grep -qF -- "$want" <<<"$service" || fail "vq-service.1 has no '$want'"
done
echo PASS

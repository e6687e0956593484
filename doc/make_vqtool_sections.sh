#!/bin/sh
# Writes the help2man include of vqtool's commands: one section a command, made from the very text
# "vqtool help COMMAND" prints (its usage, what it does, its arguments and options, its exit codes
# and an example).   make_vqtool_sections.sh VQTOOL OUT.h2m
set -eu
vqtool=$1
out=$2
commands=$("$vqtool" --help | awk '/^commands:/ {on = 1; next} on && /^$/ {exit} on && /^  [^ ]/ {print $1}')
[ -n "$commands" ] || { echo "make_vqtool_sections.sh: $vqtool lists no commands" >&2; exit 1; }
{
  echo "[COMMANDS]"
  echo "Every command prints this text with"
  echo ".B vqtool help"
  echo ".IR COMMAND ."
  for command in $commands; do
    echo ".SS $command"
    echo ".nf"
    # Roff: a backslash is written \e, a line that begins with . or ' is kept as text.
    "$vqtool" help "$command" | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
    echo ".fi"
  done
} >"$out.part"
mv "$out.part" "$out"

#!/usr/bin/env bash
# Starts vq-service on an X server (Xvfb) with no session bus, as on a desktop without one: the
# program comes up and ends, and leaves no process behind (no dbus-launch, no dbus-daemon of
# its own). Every process it starts inherits a mark in its environment, which finds them.
#   test_no_session_bus.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
tmp=$(mktemp -d)
mark="VQ_NO_SESSION_BUS_TEST=$$-$RANDOM"
left() { grep -lsa "$mark" /proc/[0-9]*/environ | cut -d/ -f3 || true; }
cleanup() { for pid in $(left); do kill "$pid" 2>/dev/null || true; done; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

work="$tmp/work"
mkdir -p "$work/resources" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp -r "$source/languages" "$work/"
cp "$source/resources/settings.container" "$source/resources/container.key" "$work/resources/"

# Under ASan: libxkbcommon-x11 (the X keyboard set-up) strndup()s length-bounded buffers, valid C
# that strict string checks report; they stay on for every other test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
# The mark on the program alone: the X server is xvfb-run's, which ends it without waiting.
out=$(cd "$work" && xvfb-run -a env -u DBUS_SESSION_BUS_ADDRESS "$mark" HOME="$tmp" XDG_RUNTIME_DIR="$tmp/runtime" \
        QT_QPA_PLATFORM=xcb "$build/app/vq-service" --check-start 2>"$tmp/stderr") ||
  { cat "$tmp/stderr" >&2; fail "the start ended with an error: $out"; }
[[ "$out" == "local work: "* ]] || { cat "$tmp/stderr" >&2; fail "the start reached '$out'"; }
sleep 0.5
pids=$(left)
if [ -n "$pids" ]; then
  for pid in $pids; do echo "left running: $pid $(cat "/proc/$pid/comm" 2>/dev/null)" >&2; done
  fail "vq-service left processes behind"
fi
echo "no process left behind"

#!/usr/bin/env bash
# Starts vq-service under a virtual X display with the accessibility bus of a private D-Bus
# session, in a fresh working folder without a vq_devices (local work), and runs
# menu_bar_access.py against it.   run_access.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

# Under ASan: libxkbcommon-x11 (the X keyboard set-up) strndup()s length-bounded buffers, valid C
# that strict string checks report; they stay on for every other test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/prog/resources"
cp -r "$root/languages" "$work/prog/languages"
cp "$root/resources/settings.container" "$root/resources/container.key" "$work/prog/resources/"
printf 'english\r\n' >"$work/prog/lang_choosed"

# Xvfb picks a free display itself and writes its number once it takes connections; a loaded
# machine (the sanitizer suite on two cores) may need many seconds for that.
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 1200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
display=$(tr -d '[:space:]' <"$work/display")
[ -n "$display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
export NO_AT_BRIDGE=0 GTK_MODULES=gail:atk-bridge
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
# Inside the session: the accessibility bus, the program, then the test; the program ends with it.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  sleep 1
  (cd "$1/prog" && exec "$2/app/vq-service") >"$1/program.log" 2>&1 &
  program=$!
  status=0
  /usr/bin/python3 "$3/menu_bar_access.py" || { status=$?; cat "$1/program.log"; }
  kill $program 2>/dev/null || true
  wait $program 2>/dev/null || true
  kill $launcher 2>/dev/null || true
  exit $status
' access "$work" "$build" "$here" || {
  status=$?
  # Whether the X server was still there, and what it said: a server gone early fails the
  # program's start, not the menu bar.
  if kill -0 "$xvfb_pid" 2>/dev/null; then echo "Xvfb :$display still running" >&2
  else echo "Xvfb :$display had ended" >&2; fi
  cat "$work/xvfb.log" >&2
  exit "$status"
}

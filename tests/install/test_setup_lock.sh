#!/usr/bin/env bash
# scripts/setup while apt is busy: apt-get stands in (a script on PATH) that reports its lock
# held for the first runs. Setup says it waits, tries again and installs; a lock that stays
# held makes it fail with apt's status after the wait it was given.
#   test_setup_lock.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$tmp/bin"
# Every package installed but help2man.
cat >"$tmp/bin/dpkg-query" <<'SH'
#!/bin/sh
for last; do :; done
[ "$last" = help2man ] && exit 1
printf 'install ok installed'
SH
# Busy for the first $BUSY_RUNS runs, then logs its arguments and succeeds.
cat >"$tmp/bin/apt-get" <<'SH'
#!/bin/sh
runs=$(cat "$STATE/runs" 2>/dev/null || echo 0)
echo $((runs + 1)) >"$STATE/runs"
if [ "$runs" -lt "$BUSY_RUNS" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
echo "$*" >>"$STATE/calls"
SH
printf '#!/bin/sh\nexec "$@"\n' >"$tmp/bin/sudo"
chmod +x "$tmp/bin/"*

run_setup() {  # busy-runs wait-seconds; the output in $tmp/out, the status in rc
  rm -f "$tmp/runs" "$tmp/calls"
  rc=0
  env PATH="$tmp/bin:$PATH" STATE="$tmp" BUSY_RUNS=$1 VQ_SETUP_LOCK_WAIT=$2 VQ_SETUP_LOCK_POLL=0.05 \
    bash "$source_dir/scripts/setup" >"$tmp/out" 2>&1 || rc=$?
}

# Busy twice: one line says setup waits, then the update and the install run.
run_setup 2 60
[ "$rc" -eq 0 ] || { cat "$tmp/out" >&2; fail "setup ended with $rc although the lock came free"; }
[ "$(grep -c 'waiting up to 60 s' "$tmp/out")" = 1 ] || { cat "$tmp/out" >&2; fail "no single line saying setup waits"; }
[ "$(cat "$tmp/calls")" = $'update\ninstall -y --no-install-recommends help2man' ] || fail "apt-get ran: $(cat "$tmp/calls")"
echo "waited: $(grep waiting "$tmp/out")"

# Never free: setup gives up after its wait with apt's own status and message.
run_setup 1000000 1
[ "$rc" -eq 100 ] || { cat "$tmp/out" >&2; fail "setup ended with $rc, not apt's 100, when the lock stayed held"; }
grep -q 'Could not get lock /var/lib/apt/lists/lock' "$tmp/out" || fail "apt's message not shown"
grep -q 'setup: apt-get update failed (status 100) after waiting' "$tmp/out" || { cat "$tmp/out" >&2; fail "no line saying setup gave up"; }
[ ! -e "$tmp/calls" ] || fail "apt-get install ran although the update failed"
echo "PASS"

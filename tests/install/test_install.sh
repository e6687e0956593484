#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed vq-service offscreen from an
# empty home folder, as the desktop menu would: the per-user folder is made and filled from the
# installed data, the program comes up in local work, and a second start keeps the user's changed
# kryteria and language.
#   test_install.sh BUILD_DIR        the build, installed with cmake --install
#   test_install.sh --deb FILE.deb   the Debian package: apt must find everything it depends on
#                                    (a simulated install), and its files unpacked are tested
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$1" = --deb ]; then
  deb=$(realpath "$2")
  apt-get install --simulate --no-install-recommends "$deb" >"$tmp/apt.log" 2>&1 \
    || { cat "$tmp/apt.log" >&2; fail "apt cannot install $deb"; }
  grep -qE '^Inst vq-service |^vq-service is already the newest version' "$tmp/apt.log" \
    || { cat "$tmp/apt.log" >&2; fail "apt would not install vq-service"; }
  dpkg-deb -x "$deb" "$tmp/root"
  ln -s root/usr "$tmp/prefix"
else
  cmake --install "$1" --prefix "$tmp/prefix" >/dev/null
fi
for program in vq-service vqtool vq-sim; do
  [ -x "$tmp/prefix/bin/$program" ] || fail "bin/$program not installed"
  version=$("$tmp/prefix/bin/$program" --version)
  [[ "$version" == "$program "*"7.72"* ]] || fail "$program --version said '$version'"
done
grep -q -- "--workdir" <<<"$("$tmp/prefix/bin/vq-service" --help)" || fail "vq-service --help names no --workdir"
# The update engine's FTP client (and libcurl with it) is loaded when it is first used, not at start.
[ -f "$tmp/prefix/lib/vq-service/modules/libvq_update_ftp.so" ] || fail "lib/vq-service/modules/libvq_update_ftp.so not installed"
if grep -q libcurl <<<"$(ldd "$tmp/prefix/bin/vq-service")"; then fail "vq-service loads libcurl at start"; fi

home="$tmp/home"
mkdir "$home"
start() {
  (cd "$home" && env HOME="$home" LANG=C.UTF-8 LC_ALL= LC_MESSAGES= QT_QPA_PLATFORM=offscreen \
     XDG_RUNTIME_DIR="$tmp/runtime" "$tmp/prefix/bin/vq-service" --check-start 2>"$tmp/stderr")
}
mkdir -m 700 "$tmp/runtime"

out=$(start) || { cat "$tmp/stderr" >&2; fail "first start ended with an error: $out"; }
echo "first start: $out"
[[ "$out" == "local work: VQ-SERVICE   not connected - local work on the PC" ]] || fail "first start: '$out'"
work="$home/VQ-SERVICE"
for file in languages/english.lang languages/polski.lang languages/english.bmp languages/polski.bmp \
            resources/settings.container resources/container.key \
            "VQ-SERVICE HELP-PL.html" "VQ-SERVICE HELP-EN.html" vq-service-help.css kryteria; do
  [ -f "$work/$file" ] || fail "$work/$file missing after the first start"
done
[ "$(od -An -c "$work/lang_choosed" | tr -s ' ')" = " e n g l i s h \r \n" ] || fail "lang_choosed: $(cat -A "$work/lang_choosed")"
[ "$(stat -c %s "$work/kryteria")" = 12 ] || fail "kryteria is not 12 bytes"

# The user changes the working values (45 kPa, 60 %, 55 a minute) and the language.
printf '\xc2\x01\x00\x00\x58\x02\x00\x00\x26\x02\x00\x00' >"$work/kryteria"
printf 'polski\r\n' >"$work/lang_choosed"
cp "$work/kryteria" "$tmp/kryteria.user"

out=$(start) || { cat "$tmp/stderr" >&2; fail "second start ended with an error: $out"; }
echo "second start: $out"
[[ "$out" == "local work: VQ-SERVICE   brak połączenia - praca lokalna z PC" ]] || fail "second start: '$out'"
cmp -s "$work/kryteria" "$tmp/kryteria.user" || fail "the second start changed kryteria"
[ "$(cat "$work/lang_choosed")" = $'polski\r' ] || fail "the second start changed lang_choosed"

# Started in a folder that holds the working files, it works there and makes no per-user folder.
rm -rf "$work"
local_dir="$tmp/local"
cp -r "$tmp/prefix/share/vq-service" "$local_dir"
out=$(cd "$local_dir" && env HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp/runtime" \
      "$tmp/prefix/bin/vq-service" --check-start 2>/dev/null) || fail "start in a working folder: $out"
[ ! -e "$work" ] || fail "a per-user folder was made although the folder held the working files"
[ -f "$local_dir/kryteria" ] || fail "no kryteria in the folder started in"
# vqtool from any folder: the installed key and languages, and --workdir on the user's folder.
(cd "$tmp" && "$tmp/prefix/bin/vqtool" verify "$tmp/prefix/share/vq-service/resources/settings.container" >/dev/null) \
  || fail "vqtool verify in a folder without resources/ did not find the installed key"
(cd "$tmp" && env HOME="$home" LANG=C.UTF-8 "$tmp/prefix/bin/vqtool" --workdir "$home/VQ-SERVICE" \
   devices add bench = tcp:127.0.0.1:7777 >/dev/null) || fail "vqtool --workdir devices add failed"
[ "$(cat "$home/VQ-SERVICE/vq_devices")" = "bench = tcp:127.0.0.1:7777" ] || fail "vq_devices: $(cat -A "$home/VQ-SERVICE/vq_devices")"
[ -f "$home/VQ-SERVICE/languages/english.lang" ] || fail "vqtool --workdir did not fill the new folder"
listed=$(cd / && env HOME="$home" "$tmp/prefix/bin/vqtool" --workdir "$home/VQ-SERVICE" devices) || fail "vqtool devices: $listed"
[[ "$listed" == *"bench                    tcp:127.0.0.1:7777"* ]] || fail "vqtool devices listed: $listed"
# Outside a working folder vqtool takes the window's folder, and says so.
listed=$(cd / && env HOME="$home" "$tmp/prefix/bin/vqtool" devices list) || fail "vqtool devices list from /: $listed"
[[ "$listed" == *"bench                    tcp:127.0.0.1:7777"* ]] || fail "vqtool devices list from / listed: $listed"
help=$(cd / && env HOME="$home" "$tmp/prefix/bin/vqtool" --help)
[[ "$help" == *"Here that is $home/VQ-SERVICE."* ]] || fail "vqtool --help does not name $home/VQ-SERVICE: $help"
mkdir "$tmp/empty-home"
listed=$(cd / && env HOME="$tmp/empty-home" "$tmp/prefix/bin/vqtool" devices list)
[[ "$listed" == "no VQ is known yet (vq_devices in $tmp/empty-home/VQ-SERVICE is missing or empty)"* ]] \
  || fail "vqtool devices list without any VQ: $listed"
# The installed tools end to end from a folder of their own: a download from the simulator by its
# endpoint, then the set shown with the installed language files.
"$tmp/prefix/bin/vq-sim" --listen tcp:127.0.0.1:0 --count 2 >"$tmp/sim.out" 2>/dev/null &
sim=$!
for _ in $(seq 100); do grep -q "listening on" "$tmp/sim.out" && break; sleep 0.05; done
endpoint=$(sed -n 's/^listening on //p' "$tmp/sim.out")
mkdir "$tmp/sets"
(cd "$tmp/sets" && "$tmp/prefix/bin/vqtool" download "$endpoint" >/dev/null) || { kill $sim; fail "vqtool download $endpoint"; }
kill $sim
shown=$(cd "$tmp/sets" && "$tmp/prefix/bin/vqtool" show "${endpoint#tcp:} (  1).meas") || fail "vqtool show: $shown"
[[ "$shown" == *"Date/time"* ]] || fail "vqtool show without ./languages: $shown"
echo "PASS"

#!/usr/bin/env bash
# Builds the Debian package from the build (uncompressed, so it is quick) and checks what it holds
# and what it depends on.
#   test_package.sh [--hardening fortified|plain|none] BUILD_DIR
# --hardening says which of Debian's hardening flags the build has (CMake passes it): fortified
# (all of them, the default), plain (all but _FORTIFY_SOURCE, which needs the optimiser), none
# (a sanitizer build). The hardening checks are made for what the build has; the others always.
set -euo pipefail
hardening=fortified
if [ "${1:-}" = --hardening ]; then hardening=${2:-}; shift 2 || true; fi
case $hardening in fortified|plain|none) ;; *) echo "usage: test_package.sh [--hardening fortified|plain|none] BUILD_DIR" >&2; exit 64 ;; esac
[ $# -eq 1 ] || { echo "usage: test_package.sh [--hardening fortified|plain|none] BUILD_DIR" >&2; exit 64; }
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/vq-service_7.72*_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no vq-service_7.72 package in $(ls "$tmp")"
echo "package: $(basename "$deb")"

contents=$(dpkg-deb --contents "$deb" | awk '{ $1=$2=$3=$4=$5=""; sub(/^ +/, ""); print }')
for path in ./usr/bin/vq-service ./usr/bin/vqtool ./usr/bin/vq-sim \
            ./usr/share/vq-service/languages/english.lang ./usr/share/vq-service/languages/polski.lang \
            ./usr/share/vq-service/languages/english.bmp ./usr/share/vq-service/languages/polski.bmp \
            ./usr/share/vq-service/resources/settings.container ./usr/share/vq-service/resources/container.key \
            "./usr/share/vq-service/VQ-SERVICE HELP-PL.html" "./usr/share/vq-service/VQ-SERVICE HELP-EN.html" ./usr/share/vq-service/vq-service-help.css \
            ./usr/share/applications/org.example.VQService.desktop \
            ./usr/share/icons/hicolor/scalable/apps/org.example.VQService.svg \
            ./usr/share/metainfo/org.example.VQService.metainfo.xml \
            ./usr/share/doc/vq-service/README.md ./usr/share/doc/vq-service/changelog.gz \
            ./usr/share/doc/vq-service/copyright ./usr/share/bash-completion/completions/vqtool \
            ./usr/share/man/man1/vq-service.1.gz ./usr/share/man/man1/vqtool.1.gz ./usr/share/man/man1/vq-sim.1.gz; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for dependency in qt6-translations-l10n qt6-qpa-plugins libqt6widgets6 libqt6printsupport6 libqt6dbus6 \
                  libbluetooth3 libmbedcrypto7 libcurl4 libsqlite3-0; do
  grep -qE "(^|, )$dependency( |,|$)" <<<"$depends" || fail "Depends lacks $dependency"
done
[ "$(dpkg-deb -f "$deb" Package)" = vq-service ] || fail "package name"

# The manual pages come from the programs' own help: vqtool's lists its commands and exit codes.
dpkg-deb -x "$deb" "$tmp/root"
page=$(zcat "$tmp/root/usr/share/man/man1/vqtool.1.gz")
for word in firmware "bad arguments" "tcp:HOST:PORT"; do
  grep -qF -- "$word" <<<"$page" || fail "vqtool.1 lacks $word"
done
zcat "$tmp/root/usr/share/doc/vq-service/changelog.gz" | sed -n 1p | grep -q '^vq-service (7.72)' || fail "changelog"

# Each library once: dpkg-shlibdeps' findings and the names given by hand are merged.
names=$(tr ',' '\n' <<<"$depends" | sed -E 's/^ +//; s/[ (].*//' | sort)
[ -z "$(uniq -d <<<"$names")" ] || fail "Depends names $(uniq -d <<<"$names" | tr '\n' ' ')more than once"

# The programs and the FTP module are built with Debian's hardening flags: read-only relocations
# bound at start, position-independent executables, fortified functions, the stack protector.
if [ "$hardening" != none ]; then
  for binary in usr/bin/vq-service usr/bin/vqtool usr/bin/vq-sim usr/lib/vq-service/modules/libvq_update_ftp.so; do
    dynamic=$(readelf -d "$tmp/root/$binary")
    grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || fail "$binary is not linked with -z now"
    segments=$(readelf -lW "$tmp/root/$binary")
    grep -q GNU_RELRO <<<"$segments" || fail "$binary has no RELRO segment"
    symbols=$(readelf --dyn-syms -W "$tmp/root/$binary")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$binary has no stack protector"
  done
  for program in vq-service vqtool vq-sim; do
    [ "$(readelf -h "$tmp/root/usr/bin/$program" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')" = DYN ] || fail "$program is not a PIE"
    if [ "$hardening" = fortified ]; then
      symbols=$(readelf --dyn-syms -W "$tmp/root/usr/bin/$program")
      grep -q '_chk@' <<<"$symbols" || fail "$program uses no fortified function"
    fi
  done
  echo "hardening: $hardening"
else
  echo "hardening: not checked (a build without the hardening flags)"
fi

# Debian's own checker: no error, no warning, and no hardening tag (those are informational) for
# the flags the build has.
if command -v lintian >/dev/null; then
  lintian --info --display-info --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 || { cat "$tmp/lintian.log" >&2; fail "lintian"; }
  case $hardening in
    fortified) unexpected='hardening-' ;;
    plain) unexpected='hardening-(no-relro|no-bindnow|no-pie|no-stackprotector)' ;;
    none) unexpected='' ;;
  esac
  if [ -n "$unexpected" ] && grep -qE "$unexpected" "$tmp/lintian.log"; then cat "$tmp/lintian.log" >&2; fail "lintian: hardening tags"; fi
  echo "lintian: clean"
fi

# The package installs and its programs start from a fresh home.
bash "$(dirname "$0")/test_install.sh" --deb "$deb" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail "the package's install test"; }
echo "install: $(tail -n 1 "$tmp/install.log")"
echo "PASS"

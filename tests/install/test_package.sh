#!/usr/bin/env bash
# Builds the Debian package from the build (uncompressed, so it is quick) and checks what it holds
# and what it depends on.
#   test_package.sh BUILD_DIR
set -euo pipefail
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
zcat "$tmp/root/usr/share/doc/vq-service/changelog.gz" | head -n 1 | grep -q '^vq-service (7.72)' || fail "changelog"

# Debian's own checker: no error and no warning.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 || { cat "$tmp/lintian.log" >&2; fail "lintian"; }
  echo "lintian: clean"
fi
echo "PASS"

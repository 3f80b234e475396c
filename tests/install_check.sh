#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop expects to find there.
set -euo pipefail
build=$1
data_dir=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

fail=0
check() { if [ -e "$root$1" ]; then echo "ok: $1"; else echo "missing: $1"; fail=1; fi; }
check /usr/bin/kestrova
check /usr/libexec/kestrova-alarm
check "${data_dir%/}/kestrova_ru.qm"
check "${data_dir%/}/Alarm5.wav"
check /usr/share/applications/kestrova.desktop
check /usr/share/metainfo/org.orvell.Kestrova.metainfo.xml
check /usr/share/icons/hicolor/scalable/apps/kestrova.svg
desktop-file-validate "$root/usr/share/applications/kestrova.desktop" || fail=1
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.orvell.Kestrova.metainfo.xml" \
    || fail=1
exit $fail

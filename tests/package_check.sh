#!/usr/bin/env bash
# Builds the Debian package with scripts/package (from a scratch copy of the sources) and checks
# what it carries. Never installs it.
set -euo pipefail
source_dir=$1

for tool in dpkg-buildpackage dh lintian dpkg-deb; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is missing (install dpkg-dev, debhelper and lintian to build the package)"
        exit 77
    fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$source_dir/scripts/package" "$out"

fail=0
project_version=$(sed -n 's/^project(kestrova VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
if [ "${version%-*}" != "$project_version" ]; then
    echo "debian/changelog has $version, the project is $project_version"
    fail=1
fi
deb="$out/kestrova_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
[ -f "$deb" ] || { echo "no package $deb"; ls "$out"; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
has() {
    if grep -qxF "$1" <<<"$contents"; then echo "ok: $1"; else echo "missing: $1"; fail=1; fi
}
has ./usr/bin/kestrova
has ./usr/share/kestrova/kestrova_ru.qm
has ./usr/share/kestrova/Alarm5.wav
has ./usr/share/applications/org.orvell.Kestrova.desktop
has ./usr/share/metainfo/org.orvell.Kestrova.metainfo.xml
has ./usr/share/icons/hicolor/scalable/apps/org.orvell.Kestrova.svg
has ./usr/share/man/man1/kestrova.1.gz
has ./usr/share/dbus-1/services/org.orvell.Kestrova.service
has ./usr/share/doc/kestrova/copyright
# Nothing outside /usr, no test program, no static library.
stray=$(grep -vE '^\./(usr(/.*)?)?$' <<<"$contents" || true)
stray+=$(grep -E '/tst_|\.a$|kestrova_screenshots' <<<"$contents" || true)
if [ -n "$stray" ]; then
    echo "files that do not belong in the package:"
    echo "$stray"
    fail=1
fi

depends=$(dpkg-deb -f "$deb" Depends)
for runtime in libqt6sql6-sqlite libqt6positioning6-plugins libqt6svg6 \
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good libqt6widgets6; do
    if grep -qE "(^|, )$runtime( |,|$)" <<<"$depends"; then
        echo "ok: depends on $runtime"
    else
        echo "missing dependency: $runtime (Depends: $depends)"
        fail=1
    fi
done

# The unpacked program answers without a display and reads its data under /usr/share.
unpacked="$out/root"
dpkg-deb -x "$deb" "$unpacked"
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$unpacked/usr/bin/kestrova" --version)
if [ "$answer" = "kestrova $project_version" ]; then
    echo "ok: $answer"
else
    echo "kestrova --version said '$answer'"
    fail=1
fi
# The path is compiled in as a UTF-16 string literal.
utf16=$(printf '%s' /usr/share/kestrova/ | sed 's/./&\\x00/g')
if LC_ALL=C grep -qaP "$utf16" "$unpacked/usr/bin/kestrova"; then
    echo "ok: reads its data from /usr/share/kestrova/"
else
    echo "the program does not look for its data in /usr/share/kestrova/"
    fail=1
fi
desktop-file-validate "$unpacked/usr/share/applications/org.orvell.Kestrova.desktop" || fail=1
appstreamcli validate --no-net --pedantic \
    "$unpacked/usr/share/metainfo/org.orvell.Kestrova.metainfo.xml" || fail=1
exit $fail

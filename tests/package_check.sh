#!/usr/bin/env bash
# Builds the Debian package with scripts/package (from a scratch copy of the sources) and checks
# what it carries. Never installs it.
set -euo pipefail
source_dir=$1

for tool in dpkg-buildpackage dh lintian dpkg-deb xvfb-run; do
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
has ./usr/libexec/kestrova/kestrova-alarm
# The program's private libraries: its core, and the stacks it loads on first use.
private=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kestrova
for library in core sharing positions tiles; do
    has "$private/libkestrova-$library.so"
done
has ./usr/share/locale/ru/LC_MESSAGES/kestrova.qm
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
if LC_ALL=C grep -qaP "$utf16" "$unpacked/$private/libkestrova-core.so"; then
    echo "ok: reads its data from /usr/share/kestrova/"
else
    echo "the program does not look for its data in /usr/share/kestrova/"
    fail=1
fi
# The player is found where it is installed, with none beside the program.
if [ -e "$unpacked/usr/bin/kestrova-alarm" ]; then
    echo "a player beside the program in /usr/bin"; fail=1
elif LC_ALL=C grep -qaF /usr/libexec/kestrova/ "$unpacked/usr/bin/kestrova"; then
    echo "ok: looks for its player in /usr/libexec/kestrova/"
else
    echo "the program does not look for its player in /usr/libexec/kestrova/"; fail=1
fi
if [ "$(readlink -f "$unpacked/usr/share/locale/ru/LC_MESSAGES/kestrova.qm")" = \
    "$(readlink -f "$unpacked/usr/share/kestrova/kestrova_ru.qm")" ]; then
    echo "ok: the catalogue's link leads to the program's translation"
else
    echo "the link in /usr/share/locale does not lead to /usr/share/kestrova/kestrova_ru.qm"; fail=1
fi

# The .changes is whole: every file it names is there with the checksum it gives.
changes="$out/kestrova_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes"
if [ -f "$changes" ]; then
    sums=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)$/\1  \2/p' \
        "$changes")
    if [ -z "$sums" ]; then
        echo "$changes names no files"; fail=1
    elif (cd "$out" && sha256sum --quiet -c <<<"$sums"); then
        echo "ok: every file the .changes names is there:" $(awk '{print $2}' <<<"$sums")
    else
        echo "the .changes names files that are missing or differ"; fail=1
    fi
else
    echo "no $changes"; ls "$out"; fail=1
fi

# Pedantic lintian says nothing but that a first upload closes no bug.
tags=$(lintian --pedantic --info "$deb" 2>&1 | grep -E '^[EWIPXOC]: ' || true)
unexpected=$(grep -vE '^[A-Z]: kestrova( [a-z]+)?: initial-upload-closes-no-bugs( |$)' \
    <<<"$tags" | grep . || true)
if [ -z "$unexpected" ]; then
    echo "ok: lintian --pedantic: ${tags:-no tags}"
else
    echo "lintian --pedantic reports:"; echo "$unexpected"; fail=1
fi

# The package's own tests run at its build, under xvfb-run, unless nocheck: the hook in
# debian/rules run on a stand-in build tree of two tests, one of them the package test, which
# never runs inside a package build.
hook="$out/hook"
mkdir -p "$hook/debian/build"
cp -r "$source_dir/debian/." "$hook/debian/"
printf '#!/bin/sh\necho "display=$DISPLAY" >"%s/$1"\n' "$hook" >"$hook/probe"
chmod +x "$hook/probe"
printf 'add_test(probe "%s/probe" ran)\nadd_test(package "%s/probe" package-ran)\n' \
    "$hook" "$hook" >"$hook/debian/build/CTestTestfile.cmake"
(cd "$hook" && DEB_BUILD_OPTIONS="parallel=2" debian/rules override_dh_auto_test \
    >"$hook/log" 2>&1) || true
if grep -qE '^display=:[0-9]+$' "$hook/ran" 2>/dev/null && [ ! -e "$hook/package-ran" ]; then
    echo "ok: debian/rules runs the tests under xvfb-run ($(cat "$hook/ran")), not the package test"
else
    echo "debian/rules did not run the tests under xvfb-run, or ran the package test:"
    cat "$hook/log"; fail=1
fi
rm -f "$hook/ran"
(cd "$hook" && DEB_BUILD_OPTIONS=nocheck debian/rules override_dh_auto_test >"$hook/log" 2>&1) ||
    true
if [ -e "$hook/ran" ]; then echo "debian/rules ran the tests with nocheck"; fail=1; fi
# ... and the test programs are built only when they are to run.
for options in "" nocheck; do
    want=ON; [ "$options" = nocheck ] && want=OFF
    if (cd "$hook" && DEB_BUILD_OPTIONS="$options" make -s -n -f debian/rules \
        override_dh_auto_configure) | grep -q -- "-DKESTROVA_BUILD_TESTS=$want"; then
        echo "ok: DEB_BUILD_OPTIONS='$options' configures KESTROVA_BUILD_TESTS=$want"
    else
        echo "DEB_BUILD_OPTIONS='$options' does not configure KESTROVA_BUILD_TESTS=$want"; fail=1
    fi
done

desktop-file-validate "$unpacked/usr/share/applications/org.orvell.Kestrova.desktop" || fail=1
appstreamcli validate --no-net --pedantic \
    "$unpacked/usr/share/metainfo/org.orvell.Kestrova.metainfo.xml" || fail=1
exit $fail

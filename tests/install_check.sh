#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop expects to find there.
set -euo pipefail
build=$1
data_dir=$2
source_dir=$3
root=$(mktemp -d)
catalog=$(mktemp -d)
trap 'rm -rf "$root" "$catalog"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

fail=0
check() { if [ -e "$root$1" ]; then echo "ok: $1"; else echo "missing: $1"; fail=1; fi; }
check /usr/bin/kestrova
check /usr/libexec/kestrova/kestrova-alarm
check "${data_dir%/}/kestrova_ru.qm"
check "${data_dir%/}/Alarm5.wav"
check /usr/share/applications/org.orvell.Kestrova.desktop
check /usr/share/metainfo/org.orvell.Kestrova.metainfo.xml
check /usr/share/icons/hicolor/scalable/apps/org.orvell.Kestrova.svg
check /usr/share/man/man1/kestrova.1
check /usr/share/dbus-1/services/org.orvell.Kestrova.service
# The bus starts the installed program under the name the desktop entry activates.
service="$root/usr/share/dbus-1/services/org.orvell.Kestrova.service"
if grep -qxF 'Name=org.orvell.Kestrova' "$service" && grep -qxF 'Exec=/usr/bin/kestrova --service' "$service"; then
    echo "ok: D-Bus service runs /usr/bin/kestrova"
else
    echo "wrong D-Bus service file:"; cat "$service"; fail=1
fi
grep -qxF 'DBusActivatable=true' "$root/usr/share/applications/org.orvell.Kestrova.desktop" \
    || { echo "the desktop entry is not DBusActivatable"; fail=1; }
desktop-file-validate "$root/usr/share/applications/org.orvell.Kestrova.desktop" || fail=1
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.orvell.Kestrova.metainfo.xml" \
    || fail=1

# The player is the program's own helper, not a command beside others in libexec.
if [ -e "$root/usr/libexec/kestrova-alarm" ]; then
    echo "the player is still at /usr/libexec/kestrova-alarm"; fail=1
fi
# The catalogue's usual place holds a link to the very translation the program reads.
link="$root/usr/share/locale/ru/LC_MESSAGES/kestrova.qm"
if [ -L "$link" ] && [ "$(readlink -f "$link")" = "$(readlink -f "$root${data_dir%/}/kestrova_ru.qm")" ]
then
    echo "ok: /usr/share/locale/ru/LC_MESSAGES/kestrova.qm -> $(readlink "$link")"
else
    echo "no link to the translation at /usr/share/locale/ru/LC_MESSAGES/kestrova.qm"; fail=1
fi
# What a software centre would list, composed from the installed tree as a distribution does.
if appstreamcli compose --no-net --origin=kestrova --prefix=/usr --result-root="$catalog" \
    "$root" >"$catalog/compose.log" 2>&1; then
    languages=$(zcat "$catalog"/usr/share/swcatalog/xml/kestrova.xml.gz |
        sed -n 's:.*<lang percentage="\([0-9]*\)">\([^<]*\)</lang>.*:\2 \1:p')
    if grep -qE '^ru [1-9][0-9]*$' <<<"$languages"; then
        echo "ok: composed catalogue lists Russian ($(tr '\n' ' ' <<<"$languages"))"
    else
        echo "the composed catalogue lists no Russian: $(tr '\n' ' ' <<<"$languages")"; fail=1
    fi
else
    echo "appstreamcli compose failed:"; cat "$catalog/compose.log"; fail=1
fi
# The manual page names where its data lives, as configured.
if grep -qF "${data_dir}" "$root/usr/share/man/man1/kestrova.1" &&
    grep -q '^\.SH SEE ALSO' "$root/usr/share/man/man1/kestrova.1"; then
    echo "ok: manual page names ${data_dir} and has SEE ALSO"
else
    echo "the manual page lacks the data directory ${data_dir} or SEE ALSO"; fail=1
fi

# Left alone, the data directory follows the install prefix (configured only, not built).
prefix="$root/prefix"
cmake -S "$source_dir" -B "$root/configured" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DKESTROVA_BUILD_TESTS=OFF >/dev/null
default=$(sed -n 's/^KESTROVA_DATA_DIR:PATH=//p' "$root/configured/CMakeCache.txt")
if [ "${default%/}" = "$prefix/share/kestrova" ]; then
    echo "ok: data directory $default"
else
    echo "wrong data directory: '$default', expected '$prefix/share/kestrova/'"
    fail=1
fi
exit $fail

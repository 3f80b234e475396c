# Shared by scripts/run and scripts/test: the Debian 12 packages the program needs, installed
# only when something is missing.

KESTROVA_PACKAGES=(
    cmake g++ make
    qt6-base-dev libqt6sql6-sqlite
    qt6-positioning-dev libqt6positioning6-plugins
    # a receiver on a serial port, read through our own bounded reader
    qt6-serialport-dev
    qt6-svg-dev libqt6svg6
    qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    fonts-dejavu-core
    desktop-file-utils appstream
    pkg-config libical-dev radicale qtkeychain-qt6-dev openssl
    gpsd
    clang libclang-rt-14-dev
    # the tests' own session bus for the desktop notification
    dbus-daemon
)

# What scripts/package and its test need besides the build's packages.
KESTROVA_PACKAGING_PACKAGES=(dpkg-dev debhelper lintian)

kestrova_root() {
    cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd
}

kestrova_ensure_packages() {
    local missing=() pkg
    for pkg in "${KESTROVA_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "kestrova: missing packages (${missing[*]}) and no root rights to install them" >&2
            return 1
        fi
    fi
    echo "kestrova: installing ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

# Build and test jobs: KESTROVA_JOBS when set, else every core.
kestrova_jobs() {
    if [ -n "${KESTROVA_JOBS:-}" ]; then
        if ! [[ "$KESTROVA_JOBS" =~ ^[1-9][0-9]*$ ]]; then
            echo "kestrova: KESTROVA_JOBS must be a positive whole number, not '$KESTROVA_JOBS'" >&2
            return 1
        fi
        echo "$KESTROVA_JOBS"
        return 0
    fi
    nproc 2>/dev/null || echo 2
}

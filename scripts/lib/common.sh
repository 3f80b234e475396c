# Shared by scripts/run and scripts/test: the Debian 12 packages the program needs, installed
# only when something is missing.

KESTROVA_PACKAGES=(
    cmake g++ make
    qt6-base-dev libqt6sql6-sqlite
    # the online backup, on the handle QSQLITE opens
    libsqlite3-dev
    qt6-positioning-dev libqt6positioning6-plugins
    # a receiver on a serial port, read through our own bounded reader
    qt6-serialport-dev
    qt6-svg-dev libqt6svg6
    qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    fonts-dejavu-core
    desktop-file-utils appstream
    # the install test composes the software centre's catalogue from the installed tree
    appstream-compose
    pkg-config libical-dev radicale qtkeychain-qt6-dev openssl
    gpsd
    clang libclang-rt-14-dev
    # the tests' own session bus for the desktop notification
    dbus-daemon
    # an X server for the test of the tray item (QSystemTrayIcon needs a real platform)
    xvfb
    # bench/make-day, the recorded day of bench_rate
    python3
    # the page tour on a real Wayland compositor (headless), and Qt's client for it
    weston qt6-wayland
    # a focus-token service added to that compositor by the test: a module of its own
    libweston-10-dev wayland-protocols libwayland-dev libwayland-bin
)

# What scripts/package and its test need besides the build's packages.
KESTROVA_PACKAGING_PACKAGES=(dpkg-dev debhelper lintian
    # the package's tests at build time run under xvfb-run, which needs xauth
    xauth)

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
    kestrova_apt_get "${sudo[@]}" -- update -q
    DEBIAN_FRONTEND=noninteractive kestrova_apt_get "${sudo[@]}" -- install -y -q \
        --no-install-recommends "${missing[@]}"
}

# The package manager's locks; a fresh machine often has an upgrade running at boot.
KESTROVA_APT_LOCKS=(${KESTROVA_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock
    /var/lib/apt/lists/lock /var/cache/apt/archives/lock})
# How long to wait for another package manager run, in seconds.
KESTROVA_APT_LOCK_TIMEOUT=${KESTROVA_APT_LOCK_TIMEOUT:-900}

# The process holding a lock on one of the files, read from /proc/locks (no root needed, and
# apt's fcntl locks show there); nothing when all are free.
kestrova_apt_lock_holder() {
    local file dev inode id
    for file in "${KESTROVA_APT_LOCKS[@]}"; do
        [ -e "$file" ] || continue
        read -r dev inode < <(stat -L -c '%d %i' "$file") || continue
        # /proc/locks names a file as major:minor:inode, the device numbers in hex.
        id=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) \
            "$inode")
        awk -v id="$id" '$2 == "->" { next } $6 == id { print $5; found = 1; exit }
            END { exit !found }' /proc/locks && return 0
    done
    return 1
}

# apt-get that waits while another package manager run holds its locks, and says so:
# kestrova_apt_get [sudo] -- apt-get arguments...
kestrova_apt_get() {
    local sudo=() holder waited=0
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do sudo+=("$1"); shift; done
    shift
    if holder=$(kestrova_apt_lock_holder); then
        echo "kestrova: another package manager (process $holder) holds the dpkg lock;" \
            "waiting up to ${KESTROVA_APT_LOCK_TIMEOUT} s for it to finish"
        while holder=$(kestrova_apt_lock_holder); do
            if [ "$waited" -ge "$KESTROVA_APT_LOCK_TIMEOUT" ]; then
                echo "kestrova: the dpkg lock is still held by process $holder after" \
                    "${KESTROVA_APT_LOCK_TIMEOUT} s; try again when it has finished" >&2
                return 1
            fi
            sleep 1
            waited=$((waited + 1))
        done
    fi
    # apt itself waits too, for a run that starts between the check and this call.
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$KESTROVA_APT_LOCK_TIMEOUT" "$@"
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

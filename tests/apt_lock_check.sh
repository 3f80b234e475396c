#!/usr/bin/env bash
# The scripts' apt-get against a real apt-get and a scratch dpkg directory: while another
# process holds the dpkg lock it says so and waits, then runs; it gives up after its time.
set -euo pipefail
source_dir=$1
if ! command -v apt-get >/dev/null || ! command -v python3 >/dev/null; then
    echo "SKIPPED: needs apt-get and python3"
    exit 77
fi
work=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/dpkg" "$work/lists/partial" "$work/cache/archives/partial"
touch "$work/dpkg/status"
lock="$work/dpkg/lock-frontend"
# apt's own layout, moved below the scratch directory; "check" takes the dpkg lock.
scratch=(-o Dir::State::status="$work/dpkg/status" -o Dir::State::Lists="$work/lists"
    -o Dir::Cache="$work/cache" check)

source "$source_dir/scripts/lib/common.sh"
KESTROVA_APT_LOCKS=("$lock")

# Holds lock the way apt does (fcntl) for the given seconds, in the background.
hold() {
    rm -f "$work/held"
    python3 -c 'import fcntl, pathlib, sys, time
f = open(sys.argv[1], "a")
fcntl.lockf(f, fcntl.LOCK_EX)
pathlib.Path(sys.argv[2]).touch()
time.sleep(float(sys.argv[3]))' "$lock" "$work/held" "$1" &
    holder=$!
    for _ in $(seq 100); do [ -e "$work/held" ] && return 0; sleep 0.1; done
    echo "the lock holder never started"
    exit 1
}

fail=0
expect() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; fail=1; fi; }

out=$(kestrova_apt_get -- "${scratch[@]}" 2>&1) && rc=0 || rc=$?
expect "free lock: runs at once" '[ $rc -eq 0 ] && ! grep -q "^kestrova:" <<<"$out"'

hold 3
start=$SECONDS
out=$(kestrova_apt_get -- "${scratch[@]}" 2>&1) && rc=0 || rc=$?
expect "held lock: says so" \
    'grep -q "^kestrova: another package manager (process $holder) holds the dpkg lock; waiting" <<<"$out"'
expect "held lock: waits, then runs" '[ $rc -eq 0 ] && [ $((SECONDS - start)) -ge 2 ]'
wait "$holder" || true

# A run that starts after the check: apt waits on its own.
hold 3
KESTROVA_APT_LOCKS=("$work/unused")
out=$(kestrova_apt_get -- "${scratch[@]}" 2>&1) && rc=0 || rc=$?
expect "lock taken after the check: apt waits too" '[ $rc -eq 0 ]'
wait "$holder" || true
KESTROVA_APT_LOCKS=("$lock")

hold 60
KESTROVA_APT_LOCK_TIMEOUT=2
start=$SECONDS
out=$(kestrova_apt_get -- "${scratch[@]}" 2>&1) && rc=0 || rc=$?
expect "held too long: gives up with a reason" \
    '[ $rc -ne 0 ] && grep -q "still held by process $holder after 2 s" <<<"$out" && [ $((SECONDS - start)) -lt 30 ]'
exit $fail

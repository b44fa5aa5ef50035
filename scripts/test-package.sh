#!/usr/bin/env bash
# Installs the package on a clean Debian 12 root and uses it as a plant's user would, then removes it.
#
#     scripts/test-package.sh [dist/tavro-lotes_<version>_<arch>.deb]
#
# The root is built with mmdebstrap from Debian's mirror (the same sources as this machine's apt),
# the package installed there with apt (a missing dependency fails the install), and, as an ordinary
# user inside the root: tavro-sql --create, tavro-host --export-lots (CSV and PDF) and --screenshot
# under a virtual X server, --version of both programs. Then the package is purged and every file it
# installed must be gone. Needs root (mmdebstrap's root mode and chroot) and the network to the
# mirror; it takes a few minutes, most of them downloading, so it runs before a release rather than
# in every CI run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
deb="${1:-$(ls -t "$here"/dist/tavro-lotes_*.deb 2>/dev/null | head -n 1)}"
[ -n "$deb" ] && [ -f "$deb" ] || { echo "test-package.sh: no package (run scripts/package.sh)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "test-package.sh: run as root (mmdebstrap, chroot)" >&2; exit 2; }
command -v mmdebstrap >/dev/null || { apt-get update -qq; DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap; }

started=$(date +%s)
root="$(mktemp -d "${TMPDIR:-/tmp}/tavro-pkg-root.XXXXXX")"
cleanup() {
    for m in proc sys dev/pts dev; do umount -l "$root/$m" 2>/dev/null || true; done
    rm -rf "$root"
}
trap cleanup EXIT

echo "test-package.sh: a clean Debian 12 root in $root"
# A minimal root with apt and what the checks use (the virtual X server stands for the display).
mmdebstrap --quiet --variant=apt --include=xvfb,xauth,poppler-utils bookworm "$root" \
    "deb http://deb.debian.org/debian bookworm main" \
    "deb http://deb.debian.org/debian bookworm-updates main" \
    "deb http://deb.debian.org/debian-security bookworm-security main"
for m in proc sys dev dev/pts; do mkdir -p "$root/$m"; mount --bind "/$m" "$root/$m"; done
cp "$deb" "$root/tmp/"
name="$(basename "$deb")"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

echo "test-package.sh: apt install ./$name"
in_root sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/$name"
in_root dpkg -L tavro-lotes | sort > "$root/tmp/files.txt"

echo "test-package.sh: the programs, as an ordinary user"
in_root useradd --create-home plant
as_user() { chroot --userspec=plant "$root" /usr/bin/env -i HOME=/home/plant PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }
as_user tavro-host --version
as_user tavro-sql --version
as_user sh -c 'cd /home/plant && tavro-sql --db demo.db --create'
as_user sh -c 'cd /home/plant && tavro-host --db demo.db --export-lots lotes.csv --from 01/01/2000 --to 31/12/2099 --situations AFI'
as_user sh -c 'cd /home/plant && tavro-host --db demo.db --export-lots lotes.pdf && pdftotext lotes.pdf - | head -n 3'
test "$(wc -l < "$root/home/plant/lotes.csv")" -gt 1
# With no options the host opens the demo database in the user's data folder, creating it on first
# run, and writes nothing outside the user's home.
touch "$root/tmp/before"
as_user sh -c 'cd /home/plant && xvfb-run -a tavro-host --screenshot shot.png'
test -s "$root/home/plant/shot.png"
test -f "$root/home/plant/.local/share/tavro/demo.db"
written="$(find "$root" -xdev -newer "$root/tmp/before" -type f \
    ! -path "$root/home/plant/*" ! -path "$root/tmp/*" ! -path "$root/proc/*" ! -path "$root/var/*" | head)"
[ -z "$written" ] || { echo "test-package.sh: written outside the user's home: $written" >&2; exit 1; }
cp "$root/home/plant/shot.png" "${SCREENSHOT_OUT:-/dev/null}" 2>/dev/null || true

echo "test-package.sh: apt purge"
in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tavro-lotes"
left=""
while read -r f; do
    [ -f "$root$f" ] && left="$left $f"
done < "$root/tmp/files.txt"
[ -z "$left" ] || { echo "test-package.sh: left after purge:$left" >&2; exit 1; }
echo "test-package.sh: passed in $(( $(date +%s) - started )) s"

#!/usr/bin/env bash
# Builds the Debian package tavro-lotes_<version>_<arch>.deb into dist/ (or $DIST_DIR) with CPack,
# then checks it the way Debian does: lintian on the package, appstreamcli on its metadata,
# desktop-file-validate on its desktop entry.
#
#     scripts/package.sh                 # build and check
#     sudo apt install ./dist/tavro-lotes_*.deb
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
# What packaging and its checks need beyond the build.
packages=(dpkg-dev file lintian appstream desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${PACKAGE_BUILD_DIR:-$here/build-package}"
dist="${DIST_DIR:-$here/dist}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DTAVRO_BUILD_TESTS=OFF -DTAVRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$dist"
(cd "$build" && cpack -G DEB -B "$dist" >/dev/null)
rm -rf "$dist/_CPack_Packages"
deb="$(ls -t "$dist"/tavro-lotes_*.deb | head -n 1)"
echo "package: $deb ($(du -h "$deb" | cut -f1))"

# Debian's checks: no lintian error (warnings are listed), valid AppStream metadata and desktop entry.
lintian --fail-on error --tag-display-limit 0 "$deb" || { echo "package.sh: lintian found errors" >&2; exit 1; }
appstreamcli validate --no-net "$build/packaging/generated/org.tavro.lotes.metainfo.xml"
desktop-file-validate "$here/packaging/org.tavro.lotes.desktop"
echo "package.sh: $deb checked"

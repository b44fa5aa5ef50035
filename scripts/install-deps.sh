#!/usr/bin/env bash
# Installs with apt-get what a fresh Debian 12 machine lacks to build, run and test the module.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-base-dev-tools libgl-dev
          libsqlite3-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
          xvfb xauth poppler-utils fonts-dejavu-core fonts-liberation
          locales qt6-translations-l10n
          libpq-dev postgresql postgresql-server-dev-all libkrb5-dev # the server's login guard: its headers
          libzint-dev libzbar-dev) # barcodes: drawn by libzint, read back by the tests with zbar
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
# The demo runs as a Brazilian plant does: numbers and dates in the pt_BR regional format.
if ! locale -a 2>/dev/null | grep -qix 'pt_BR.utf-\?8'; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
fi

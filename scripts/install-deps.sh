#!/usr/bin/env bash
# Installs with apt-get the Debian packages Zuv needs to build, test and run, only those missing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libicu-dev
  dovecot-pop3d python3-aiosmtpd
  xvfb xauth openbox x11-utils alsa-utils fonts-liberation qt6-translations-l10n
  libxlsxwriter-dev python3-openpyxl poppler-utils libreoffice-calc-nogui libreoffice-writer-nogui
)
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Sets up and runs Zuv: installs what is missing, builds, gives the remote-access stand-in a
# small demo phonebook, Zuv a demo tariff and the telephony stand-in a demo line (each only
# when there is none) and starts zuv. Extra arguments go to zuv.
#
#   ZUV_PROGRAM_DIR    where Zuv keeps Zuv.ini and its record files
#                      (default: ~/.local/share/zuv)
#   ZUV_PLATFORM_ROOT  where the platform stand-ins keep their state (phonebook, connections,
#                      telephone lines)
#                      (default: ~/.local/share/zuv-platform)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zuv rasctl zuvdump zuvdemo setup setup-pages mksetup

export ZUV_PROGRAM_DIR="${ZUV_PROGRAM_DIR:-$HOME/.local/share/zuv}"
export ZUV_PLATFORM_ROOT="${ZUV_PLATFORM_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/zuv-platform}"
mkdir -p "$ZUV_PROGRAM_DIR"

build/bin/rasctl demo >/dev/null 2>&1 || true   # only when the phonebook is empty
# A demo tariff, only when none exists; a demo telephone line, only when the telephony
# stand-in has no configuration and finds no modem.
build/bin/zuvdemo "$ZUV_PROGRAM_DIR" >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: Zuv runs headless (QT_QPA_PLATFORM=offscreen); its boxes are shown and answered" >&2
  echo "on this terminal. Stop it with Ctrl+C (a second Ctrl+C answers its close question Yes)." >&2
  export QT_QPA_PLATFORM=offscreen
fi
echo "Phonebook of the remote-access stand-in (drive it with build/bin/rasctl):" >&2
build/bin/rasctl list >&2 || true
exec build/bin/zuv "$@"

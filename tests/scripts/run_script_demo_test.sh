#!/usr/bin/env bash
# The demo set-up of scripts/run-zuv.sh, its commands run as written over a fresh home, twice:
# the phonebook, the tariff and the telephony stand-in's line are given once and kept after;
# a telephony configuration that exists beforehand is left as it is.
set -euo pipefail
source "$(dirname "$0")/work_folder.sh"
# From the folders it chooses to the demo data, as the script runs them before starting zuv.
awk '/^export ZUV_PROGRAM_DIR=/{f=1} f{print} f && /zuvdemo/{exit}' "$top/scripts/run-zuv.sh" > "$work/demo.sh"
grep -q 'build/bin/zuvdemo' "$work/demo.sh" || fail "no demo commands found in scripts/run-zuv.sh"

run() {  # run HOME
  (cd "$work" && env -u ZUV_PROGRAM_DIR -u ZUV_PLATFORM_ROOT -u XDG_DATA_HOME HOME="$1" bash -e demo.sh) ||
    fail "the demo set-up failed"
}

home="$work/new"
mkdir "$home"
lines="$home/.local/share/zuv-platform/tapi/lines.ini"
run "$home"
[ -f "$home/.local/share/zuv/Tarif.dat" ] || fail "no demo tariff"
ZUV_PLATFORM_ROOT="$home/.local/share/zuv-platform" "$build/bin/rasctl" list | grep -q '^entries (3)' ||
  fail "no demo phonebook"
[ -f "$lines" ] || fail "no telephone line for the telephony stand-in"
grep -q -x '\[Line0\]' "$lines" && grep -q '^Name=.' "$lines" || fail "the demo line has no name: $(cat "$lines")"
before=$(stat -c '%i %Y %s' "$lines")
first=$(cat "$lines")
run "$home"
[ "$(stat -c '%i %Y %s' "$lines")" = "$before" ] && [ "$(cat "$lines")" = "$first" ] ||
  fail "a second run rewrote the telephone lines"

# A configuration of one's own, even one without lines, stays as it is.
home="$work/own"
mkdir -p "$home/.local/share/zuv-platform/tapi"
lines="$home/.local/share/zuv-platform/tapi/lines.ini"
printf '[Tapi]\r\nSerialModems=0\r\n' > "$lines"
run "$home"
[ "$(cat -A "$lines")" = "$(printf '[Tapi]^M$\nSerialModems=0^M$')" ] || fail "an existing configuration was changed: $(cat -A "$lines")"

# --help prints the usage and writes nothing, neither a folder named so nor the telephone line.
home="$work/help"
mkdir -p "$home/cwd"
out=$(cd "$home/cwd" && env -u ZUV_PROGRAM_DIR -u ZUV_PLATFORM_ROOT -u XDG_DATA_HOME HOME="$home" \
      "$build/bin/zuvdemo" --help) || fail "zuvdemo --help failed"
grep -q '^usage: zuvdemo PROGRAM_DIR' <<<"$out" || fail "zuvdemo --help printed no usage: $out"
[ -z "$(find "$home" -mindepth 1 ! -path "$home/cwd")" ] && [ -z "$(ls -A "$home/cwd")" ] ||
  fail "zuvdemo --help wrote: $(find "$home" -mindepth 1)"

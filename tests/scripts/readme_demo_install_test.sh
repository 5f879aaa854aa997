#!/usr/bin/env bash
# The README's demo installation, its commands run as written, twice on the same machine: both
# runs install (exit 0), and the second one is asked whether to install into the existing folder.
set -euo pipefail
source "$(dirname "$0")/work_folder.sh"
# The commands name build/bin/… and scripts/… from the top of the source tree.
ln -s "$top/scripts" "$work/scripts"
awk '/^## Install with `setup`/{f=1} /^## The installer/{f=0} f' "$top/README.md" |
  awk '/^```sh/{c=1; next} /^```/{c=0} c' > "$work/install.sh"
grep -q 'build/bin/setup' "$work/install.sh" || fail "no install commands found in the README"

mkdir "$work/home"
for run in 1 2; do
  out=$(cd "$work" && env -u XDG_RUNTIME_DIR -u ZUV_PLATFORM_ROOT HOME="$work/home" QT_QPA_PLATFORM=offscreen \
        bash -e install.sh 2>&1) || fail "run $run failed: $out"
  grep -q '^exit 0$' <<<"$out" || fail "run $run did not install: $out"
done
journal=$(find "$work/home" -name journal.txt)
[ "$(grep -c $'^BOX\tAdresář již existuje' "$journal")" = 1 ] ||
  fail "the second run was not asked about the existing folder"

#!/usr/bin/env bash
# The README's demo installation, its commands run as written, twice on the same machine: both
# runs install (exit 0), and the second one is asked whether to install into the existing folder.
set -euo pipefail
top=${1:?usage: readme_demo_install_test.sh <source folder> <build folder>}
build=${2:?usage: readme_demo_install_test.sh <source folder> <build folder>}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The commands name build/bin/… and scripts/… from the top of the source tree.
ln -s "$build" "$work/build"
ln -s "$top/scripts" "$work/scripts"
awk '/^## Install with `setup`/{f=1} /^## The installer/{f=0} f' "$top/README.md" |
  awk '/^```sh/{c=1; next} /^```/{c=0} c' > "$work/install.sh"
grep -q 'build/bin/setup' "$work/install.sh" || { echo "no install commands found in the README" >&2; exit 1; }

mkdir "$work/home"
for run in 1 2; do
  out=$(cd "$work" && env -u XDG_RUNTIME_DIR -u ZUV_PLATFORM_ROOT HOME="$work/home" QT_QPA_PLATFORM=offscreen \
        bash -e install.sh 2>&1) || { echo "run $run failed: $out" >&2; exit 1; }
  grep -q '^exit 0$' <<<"$out" || { echo "run $run did not install: $out" >&2; exit 1; }
done
journal=$(find "$work/home" -name journal.txt)
[ "$(grep -c $'^BOX\tAdresář již existuje' "$journal")" = 1 ] ||
  { echo "the second run was not asked about the existing folder" >&2; exit 1; }

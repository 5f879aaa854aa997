#!/usr/bin/env bash
# Every program of the build (tools/, setup/, monitor/, mail/) that the README names, as `name`
# or build/bin/name, is among the targets scripts/run-zuv.sh builds.
set -euo pipefail
top=${1:?usage: readme_programs_test.sh <source folder>}
readme="$top/README.md"
script="$top/scripts/run-zuv.sh"

targets=$(find "$top"/tools "$top"/setup "$top"/monitor "$top"/mail -name CMakeLists.txt -print0 |
          xargs -0 grep -h -o -E '^[[:space:]]*add_executable\([a-z0-9_-]+' |
          sed -E 's/.*add_executable\(//' | sort -u)
# The targets after --target, one a line.
built=$(grep -E -- '--target' "$script" | sed -E 's/.*--target//' | tr -s ' ' '\n')

failed=0
for t in $targets; do
  if grep -q -E "(\`$t\`|build/bin/$t([^a-z0-9_-]|$))" "$readme"; then
    if ! grep -q -x -F -- "$t" <<<"$built"; then
      echo "README names '$t' but scripts/run-zuv.sh does not build it" >&2
      failed=1
    fi
  fi
done
exit $failed

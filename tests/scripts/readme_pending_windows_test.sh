#!/usr/bin/env bash
# The README's list of windows that open nothing yet (under "What Zuv does not do on Linux")
# is exactly the windows the main window can only journal: Pending("Name", …) in
# desk_windows.cpp, each listed by its form name as "(`Name`)".
set -euo pipefail
top=${1:?usage: readme_pending_windows_test.sh <source folder>}
section=$(sed -n '/^## What Zuv does not do on Linux/,/^## /p' "$top/README.md")
pending=$(grep -o -E 'Pending\("[A-Za-z0-9]+"' "$top/monitor/desk/desk_windows.cpp" | sed -E 's/Pending\("//; s/"//' | sort -u || true)
listed=$(grep -o -E '^  - .*\(`[A-Za-z0-9]+`\)$' <<<"$section" | sed -E 's/.*\(`([A-Za-z0-9]+)`\)$/\1/' | sort -u || true)
failed=0
for name in $pending; do
  if ! grep -q -x -F "$name" <<<"$listed"; then
    echo "the window $name opens nothing yet but the README does not say so" >&2
    failed=1
  fi
done
for name in $listed; do
  if ! grep -q -x -F "$name" <<<"$pending"; then
    echo "the README says the window $name opens nothing, but it has its own code now: remove its line" >&2
    failed=1
  fi
done
exit $failed

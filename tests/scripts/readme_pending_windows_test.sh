#!/usr/bin/env bash
# Every window the main window can only journal (Pending("Name", …) in desk_windows.cpp) is
# listed under "What Zuv does not do on Linux" in the README by its form name.
set -euo pipefail
top=${1:?usage: readme_pending_windows_test.sh <source folder>}
section=$(sed -n '/^## What Zuv does not do on Linux/,/^## /p' "$top/README.md")
failed=0
for name in $(grep -o -E 'Pending\("[A-Za-z0-9]+"' "$top/monitor/desk/desk_windows.cpp" | sed -E 's/Pending\("//; s/"//' | sort -u); do
  if ! grep -q -F "(\`$name\`)" <<<"$section"; then
    echo "the window $name opens nothing yet but the README does not say so" >&2
    failed=1
  fi
done
exit $failed

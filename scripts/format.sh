#!/usr/bin/env bash
# Formats the host's C++ in place (.clang-format). With --check it changes nothing and fails when a
# file is not formatted, the page's files (prettier, .prettierrc.json) included. With --page it
# formats the page's files with prettier as well.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
mapfile -t cxx < <(git ls-files -co --exclude-standard 'host/*.cpp' 'host/*.hpp')
page=(src tests index.html vite.config.ts eslint.config.js)
case "$mode" in
  --check)
    status=0
    clang-format-19 --dry-run --Werror "${cxx[@]}" || status=1
    npx prettier --check "${page[@]}" || status=1
    exit $status
    ;;
  --page)
    clang-format-19 -i "${cxx[@]}"
    npx prettier --write "${page[@]}"
    ;;
  "")
    clang-format-19 -i "${cxx[@]}"
    ;;
  *)
    echo "usage: scripts/format.sh [--check|--page]" >&2
    exit 2
    ;;
esac

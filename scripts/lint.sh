#!/usr/bin/env bash
# The checks `make test` runs before it builds: the host's C++ against .clang-format, and eslint
# on the page, its build configuration and the Node suites. Every check runs; any finding fails.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
mapfile -t cxx < <(git ls-files -co --exclude-standard 'host/*.cpp' 'host/*.hpp')
echo "clang-format: ${#cxx[@]} files"
clang-format-19 --dry-run --Werror "${cxx[@]}" || status=1
echo "eslint"
npx eslint --max-warnings 0 . || status=1
exit $status

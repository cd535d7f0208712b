#!/usr/bin/env bash
# Runs every test suite; each runs even when an earlier one failed, and the script fails if any did.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p test-artifacts
failed=()

run() {
  local name=$1
  shift
  echo "==== $name"
  if ! "$@"; then failed+=("$name"); fi
}

# Host suites run inside a private session bus with an unlocked keyring and a virtual display.
run host scripts/with-desktop.sh ctest --test-dir build/dev --output-on-failure -j 4
# The same suites and the fuzz corpora again under AddressSanitizer and UndefinedBehaviorSanitizer
# (the test preset sets the sanitizers' options).
run host-asan scripts/with-desktop.sh env -C host ctest --preset asan
run page npx vitest run --passWithNoTests
mapfile -t node_tests < <(find tests -name '*.test.mjs' -not -path '*/node_modules/*' | sort)
if ((${#node_tests[@]})); then
  run node scripts/with-desktop.sh node --test --test-concurrency=1 "${node_tests[@]}"
fi

if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"

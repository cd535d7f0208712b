#!/usr/bin/env bash
# Builds everything `make test` needs, then runs every test suite; each suite runs even when an
# earlier one failed, and the script fails if the build or any suite did. It ends with one line per
# step and its wall time, so a slow step shows in every log.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p test-artifacts
failed=()
timings=()

step() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "==== $name"
  "$@" || status=$?
  timings+=("$(printf '%-10s %5ds  %s' "$name" $((SECONDS - start)) "$([[ $status == 0 ]] && echo ok || echo FAILED)")")
  ((status == 0)) || failed+=("$name")
  return $status
}

summary() {
  echo "==== wall time per step"
  printf '%s\n' "${timings[@]}"
}

# The page (development and release), the development and release builds of the host and its
# AddressSanitizer+UndefinedBehaviorSanitizer and ThreadSanitizer builds (host/CMakePresets.json).
if ! step build "${MAKE:-make}" --no-print-directory host-dev host-release host-asan host-tsan; then
  summary
  echo "FAILED: build"
  exit 1
fi

# Host suites run inside a private session bus with an unlocked keyring and a virtual display.
step host scripts/with-desktop.sh ctest --test-dir build/dev --output-on-failure -j 4
# The same suites and the fuzz corpora again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the tunnel-engine, shell and sign-in suites under ThreadSanitizer (the test presets set the
# sanitizers' options and, for tsan, the labels).
step host-asan scripts/with-desktop.sh env -C host ctest --preset asan
step host-tsan scripts/with-desktop.sh env -C host ctest --preset tsan
step page npx vitest run --passWithNoTests
mapfile -t node_tests < <(find tests -name '*.test.mjs' -not -path '*/node_modules/*' | sort)
if ((${#node_tests[@]})); then
  step node scripts/with-desktop.sh node --test --test-concurrency=1 "${node_tests[@]}"
fi

summary
if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"

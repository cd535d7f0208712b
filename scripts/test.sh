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
# then the tunnel-engine, shell, sign-in and application-core suites under ThreadSanitizer (the test
# presets set the sanitizers' options and, for tsan, the labels).
step host-asan scripts/with-desktop.sh env -C host ctest --preset asan
step host-tsan scripts/with-desktop.sh env -C host ctest --preset tsan
step page npx vitest run --passWithNoTests
# The whole-app and package tests start the development build under a virtual display and share the
# development service's port: one file at a time. Every other Node suite (the page in Chromium, the
# fake service, the host-command contract, release signing) starts its own service and browser on
# free ports, so its files run side by side: half as many as there are cores, at least two (a file
# spends most of its time waiting on its browser and service), at most four.
mapfile -t app_tests < <(find tests/app tests/package -name '*.test.mjs' | sort)
mapfile -t node_tests < <(find tests -name '*.test.mjs' -not -path 'tests/app/*' -not -path 'tests/package/*' -not -path '*/node_modules/*' | sort)
node_jobs=$(($(nproc) / 2))
node_jobs=$((node_jobs < 2 ? 2 : node_jobs > 4 ? 4 : node_jobs))
step node node --test --test-concurrency="$node_jobs" "${node_tests[@]}"
step app scripts/with-desktop.sh node --test --test-concurrency=1 "${app_tests[@]}"

summary
if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"

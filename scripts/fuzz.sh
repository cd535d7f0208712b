#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz build (build/fuzz/fuzz/fuzz_<name>), each for RUNS
# executions (default 1,000,000), JOBS targets at a time, then prints each target's executions,
# coverage and findings. Names given as arguments pick targets; the default is all of them.
# Each target grows its corpus in build/fuzz/corpus/<name>, starting from the seeds in
# host/tests/fuzz/corpus/<name>, with the dictionary host/tests/fuzz/dict/<name>.dict when there is
# one; an input that crashes, hangs, leaks or runs out of memory is written to
# build/fuzz/findings/<name>/. Fails when any target found something.
set -uo pipefail
cd "$(dirname "$0")/.."
export RUNS=${RUNS:-1000000}
JOBS=${JOBS:-$(nproc)}
export FUZZ_BUILD=build/fuzz SEEDS=host/tests/fuzz/corpus DICTS=host/tests/fuzz/dict
# Targets that work on files put them under TMPDIR: memory is far quicker than a disk for that.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  for exe in "$FUZZ_BUILD"/fuzz/fuzz_*; do targets+=("${exe##*/fuzz_}"); done
fi

run_target() {
  local name=$1 logs=$FUZZ_BUILD/logs findings=$FUZZ_BUILD/findings/$1
  rm -rf "$findings"
  mkdir -p "$FUZZ_BUILD/corpus/$name" "$findings" "$logs"
  local dict=()
  if [[ -f $DICTS/$name.dict ]]; then dict=(-dict="$DICTS/$name.dict"); fi
  local start=$SECONDS
  "$FUZZ_BUILD/fuzz/fuzz_$name" -runs="$RUNS" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 "${dict[@]}" \
    -artifact_prefix="$findings/" "$FUZZ_BUILD/corpus/$name" "$SEEDS/$name" >"$logs/$name.log" 2>&1
  echo "$? $((SECONDS - start))" >"$logs/$name.result"
}
export -f run_target
printf '%s\n' "${targets[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_target {}'

# The last status line carries the coverage ("cov:" edges, "ft:" features, "corp:" entries/bytes).
field() { grep -oE "$1: [0-9/]+[a-zA-Z]*" <<<"$2" | tail -1 | cut -d' ' -f2; }
found_any=0
printf '%-20s %12s %8s %8s %14s %8s %9s\n' target executions cov ft corpus seconds findings
for name in "${targets[@]}"; do
  log=$(cat "$FUZZ_BUILD/logs/$name.log")
  read -r status seconds <"$FUZZ_BUILD/logs/$name.result"
  status_line=$(grep -E '^#[0-9]+' <<<"$log" | tail -1)
  execs=$(grep -oE 'number_of_executed_units: [0-9]+' <<<"$log" | cut -d' ' -f2)
  findings=$(find "$FUZZ_BUILD/findings/$name" -type f | wc -l)
  printf '%-20s %12s %8s %8s %14s %8s %9s\n' "$name" "${execs:-?}" "$(field cov "$status_line")" \
    "$(field ft "$status_line")" "$(field corp "$status_line")" "$seconds" "$findings"
  if ((status != 0 || findings > 0)); then
    found_any=1
    echo "  $name: exit status $status; log $FUZZ_BUILD/logs/$name.log"
    grep -E 'ERROR: |fuzz check failed|SUMMARY: ' <<<"$log" | head -3 | sed 's/^/    /'
    find "$FUZZ_BUILD/findings/$name" -type f | sed 's/^/    /'
  fi
done
exit $found_any

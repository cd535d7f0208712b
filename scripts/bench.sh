#!/usr/bin/env bash
# Benchmarks that print figures; not part of `make test`.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in $(find scripts/bench.d -name '*.sh' 2>/dev/null | sort); do
  echo "==== $b"
  "$b"
done

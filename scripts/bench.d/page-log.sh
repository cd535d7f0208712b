#!/usr/bin/env bash
# The tunnel log panel's line cleaning on lines of up to 1 MiB (the host's longest): mean time per
# line for 1 MiB of "[" (goal: under 10 ms) and for a tail of 500 such lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec npx vitest bench --run src/screens/tunnel_detail/log/log_line.bench.ts

#!/usr/bin/env bash
# The development build under Xvfb: launch to first window mapped, PSS of the host and its web
# processes 10 s after start, and the median round trip of 1,000 invoke calls.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/with-desktop.sh node scripts/bench.d/app.mjs

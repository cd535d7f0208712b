#!/usr/bin/env bash
# Keystroke to paint in Chromium: the tunnel creation dialog with the `many` account beside the
# store's gift-card field (p50 / p99 and their ratios to it).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node scripts/bench.d/keystroke.mjs

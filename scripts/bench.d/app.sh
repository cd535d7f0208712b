#!/usr/bin/env bash
# The whole application under Xvfb beside a bare two-window WebKitGTK program: first window mapped
# and PSS 10 s after start (development and release builds), PSS with the console signed in, the
# bytes each window loads, invoke round trips, and a log flood into the real console window.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/with-desktop.sh node scripts/bench.d/app.mjs

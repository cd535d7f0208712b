#!/usr/bin/env bash
# Cores busy at rest per screen (login window, console screens with a tunnel running), shown and
# focused, behind another window and minimised; the invoke round trip on 首页 beside a still screen.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/with-desktop.sh node scripts/bench.d/rest.mjs

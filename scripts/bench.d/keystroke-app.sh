#!/usr/bin/env bash
# Keystroke to paint in the application itself (WebKitGTK under Xvfb, real X key events): the tunnel
# creation dialog with the `many` account beside the store's gift-card field.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/with-desktop.sh node scripts/bench.d/keystroke_app.mjs

#!/usr/bin/env bash
# One tunnel's output path: 200,000 lines from the stand-in frpc into the tunnel log and the
# console's event sink. Prints lines per second and the host's CPU time per 1,000 lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec build/dev/bin/frpc_bench "${1:-200000}"

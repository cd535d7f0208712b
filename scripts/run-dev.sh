#!/usr/bin/env bash
# Starts the development service and the development build beside it. SCENARIO picks the account
# the service serves: new, default (when unset), many or long (tests/fake-service/server.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
ca=build/dev/dev-ca
node tests/fake-service/server.mjs --cert $ca/server.pem --key $ca/server.key --port 18443 --scenario "${SCENARIO:-default}" &
service=$!
trap 'kill $service 2>/dev/null' EXIT
healthy() { curl -sf --cacert $ca/root.pem https://api.murvex.localhost:18443/__health >/dev/null 2>&1; }
for _ in $(seq 50); do
  healthy && break
  sleep 0.1
done
healthy || { echo "run-dev: the development service did not start" >&2; exit 1; }
build/dev/bin/murvex

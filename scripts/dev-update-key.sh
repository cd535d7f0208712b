#!/usr/bin/env bash
# Makes the development build's update signing key pair in the given directory, once: update.key
# (secret, no password), update.pub and update.pub.b64 (the public key file as one base64 line,
# the form the build setting takes). Made on this machine and never committed.
set -euo pipefail
dir=${1:?usage: dev-update-key.sh DIR}
mkdir -p "$dir"
cd "$dir"
if [[ -s update.key && -s update.pub && -s update.pub.b64 ]]; then exit 0; fi
umask 077
rm -f update.key update.pub update.pub.b64
minisign -G -W -p update.pub -s update.key >/dev/null
chmod 644 update.pub
base64 -w0 update.pub > update.pub.b64
chmod 644 update.pub.b64

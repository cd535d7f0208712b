#!/usr/bin/env bash
# Makes the installable packages from a configured and built release tree (default build/release):
#   build/package/murvex-<version>-linux-x86_64.tar.gz  the application directory (also the form
#                                                      of a signed update archive)
#   build/package/murvex-client-v2_<version>_amd64.deb  installs it under /opt/murvex
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
out=$root/build/package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || { echo "package: no configured build in $build" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install "$build" --prefix / >/dev/null
if [[ ! -x "$stage/root/opt/murvex/frpc" ]]; then
  echo "package: WARNING: host/binaries/frpc (frp client 0.71.0) is missing; the packages carry no frpc" \
       "and tunnels will not start until it is placed beside the executable" >&2
fi

mkdir -p "$out"
name=murvex-$version-linux-x86_64
cp -a "$stage/root/opt/murvex" "$stage/$name"
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$stage" -czf "$out/$name.tar.gz" "$name"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/"$name".tar.gz "$out"/*_"$version"_*.deb

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when something is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format-19 clang-tidy-19
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libsecret-1-dev
  libcurl4-openssl-dev libidn2-dev libicu-dev nlohmann-json3-dev libssl-dev libbrotli-dev libasio-dev
  libspdlog-dev libfmt-dev libarchive-dev libgtest-dev libgmock-dev googletest
  clang-19 libclang-rt-19-dev libfuzzer-19-dev
  xvfb xauth openbox x11-utils xdotool imagemagick
  webkit2gtk-driver gnome-keyring dbus dbus-x11 libsecret-tools
  iputils-ping procps ca-certificates openssl minisign chromium
  fonts-noto-cjk
  nodejs npm
)
# One question to dpkg for all of them (it names each installed package; unknown ones only on stderr).
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/ ok installed$/ { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  [[ " ${installed[*]} " == *" $p "* ]] || missing+=("$p")
done
# Node comes with the machine (not from Debian); keep it if present.
if command -v node >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [[ $(id -u) -eq 0 ]] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

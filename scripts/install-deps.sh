#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when something is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format-19 clang-tidy-19
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libsecret-1-dev
  libcurl4-openssl-dev libidn2-dev libicu-dev nlohmann-json3-dev libssl-dev libbrotli-dev libasio-dev
  libspdlog-dev libfmt-dev libarchive-dev libgtest-dev libgmock-dev googletest
  xvfb xauth openbox x11-utils xdotool imagemagick
  webkit2gtk-driver gnome-keyring dbus dbus-x11 libsecret-tools
  iputils-ping procps ca-certificates openssl minisign chromium
  fonts-noto-cjk
  nodejs npm
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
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

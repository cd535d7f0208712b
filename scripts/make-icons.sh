#!/usr/bin/env bash
# Renders host/icons/ from public/murvex.svg: the mark filled with its linear gradient
# (#69FFFF at the top left of the mark to #0051FF at the bottom right), on a transparent ground.
# ImageMagick's own SVG renderer drops the gradient, so the shape becomes the mask of a gradient.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
render() {  # size output
  local s=$1 out=$2
  # The mark's box in the 32x32 view box is (4,6)-(28,26).
  local x1=$((4 * s / 32)) y1=$((6 * s / 32)) x2=$((28 * s / 32)) y2=$((26 * s / 32))
  convert -background none -density $((s * 3)) "$root/public/murvex.svg" -resize "${s}x${s}" -alpha extract "$tmp/mask.png"
  convert -size "${s}x${s}" xc: -sparse-color Barycentric "$x1,$y1 #69FFFF $x2,$y2 #0051FF" \
    "$tmp/mask.png" -alpha off -compose CopyOpacity -composite "PNG32:$out"
}
mkdir -p "$root/host/icons"
render 32 "$root/host/icons/32x32.png"
render 128 "$root/host/icons/128x128.png"
render 256 "$root/host/icons/128x128@2x.png"

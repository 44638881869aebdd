#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing;
# "scripts/deps.sh fuzz" adds the compiler and runtime of the fuzz pass (scripts/fuzz.sh).
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config python3 lld
  qt6-base-dev libgl-dev qt6-multimedia-dev qt6-svg-dev adwaita-icon-theme
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev
  libpng-dev pngcheck
  libgtest-dev libgmock-dev libbenchmark-dev
  libxkbcommon-dev xkb-data libxcb1-dev libxcb-xkb-dev x11-xkb-utils
  fontconfig libfontconfig-dev fonts-liberation2 fonts-cantarell fonts-urw-base35
  unrtf pandoc netpbm libgif-dev
  unzip antiword catdoc
  poppler-utils desktop-file-utils xdg-utils xdg-user-dirs shared-mime-info libfile-mimeinfo-perl
  cups cups-client cups-bsd libcups2-dev
  libhunspell-dev hunspell-en-us hunspell-ru
  xvfb x11-apps xdotool openbox
)
if [ "${1:-}" = fuzz ]; then PACKAGES+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

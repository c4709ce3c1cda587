#!/usr/bin/env bash
# Installs, only when missing, every Debian 12 package the suite needs to build, test, benchmark
# and fuzz. Safe to run again; needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config git ccache clang libclang-rt-14-dev lld
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-multimedia-dev
  qt6-serialport-dev libqt6opengl6-dev qt6-l10n-tools libfontconfig-dev
  libqcustomplot-dev libqcustomplot2.1-qt6
  # media and image libraries
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev ffmpeg
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev
  libtiff-dev libjpeg62-turbo-dev libturbojpeg0-dev
  # crypto primitives, spreadsheets, zip
  nettle-dev libxlsxwriter-dev libfreexl-dev libminizip-dev libfmt-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3-openpyxl
  # headless GUI runs and fonts for rendering
  xvfb xauth fonts-dejavu-core
  # localedef and the locale sources: the decimal-comma locale tests make one on the spot
  locales
  # PDF checks of printed pages
  poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run and test.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build ccache g++ pkg-config
  # core libraries
  libicu-dev libsqlite3-dev nlohmann-json3-dev libxml2-dev libplist-dev libcurl4-openssl-dev libstb-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev zlib1g-dev
  # the fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # tests and benchmarks (clang-format: the formatting test)
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3 libcpp-httplib-dev clang-format
  # desktop application: Qt 6 (its Gui CMake package needs the OpenGL headers of libgl-dev), TIFF
  # and other image plugins, X11 (xcb, XTest, key symbols, X-Resource, XInput, XFixes, xkbcommon), the Secret Service client
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl-dev
  libxcb1-dev libxcb-xtest0-dev libxcb-keysyms1-dev libxcb-xkb-dev libxcb-res0-dev libxcb-xinput-dev libxcb-xfixes0-dev libxkbcommon-dev libxkbcommon-x11-dev
  libsecret-1-dev
  # text capture: the Tesseract library and its command-line tool, with English and Norwegian data
  libtesseract-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-nor
  # the private desktop of scripts/desktop-session.sh and the X clients desktop tests drive
  xvfb openbox trayer dbus-x11 gnome-keyring libsecret-tools xdotool xclip xterm x11-utils x11-xkb-utils
  fonts-dejavu-core imagemagick procps
  # a compositing manager, started by the tests of translucent windows
  xcompmgr
  # an X server with two screens side by side (Xvfb gives Qt one): Xorg's dummy driver and xrandr
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # the Debian package (scripts/package.sh: dpkg-shlibdeps, and file, which CPack uses to find the
  # programs) and the checks of its desktop entry and icon
  dpkg-dev file desktop-file-utils librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Builds the Debian package of both programs (CPack) in a build folder of its own:
#
#   scripts/package.sh
#       installs what is needed, builds build-package/ (RelWithDebInfo, without tests and
#       benchmarks), runs cpack and prints the path of the .deb as its last line; the debugging
#       information goes into the -dbgsym .ddeb beside it;
#   scripts/package.sh --check
#       the same, then shows the package's fields and runtime dependencies, installs it with
#       `apt install ./FILE.deb`, starts the installed /usr/bin/brimla-clipboard in a private
#       desktop (scripts/desktop-session.sh) with a private home until its tray icon is docked in
#       the tray, stops it and removes the package again. Any step that fails ends the check with
#       status 1. It installs system packages: it needs root (or sudo), and it refuses to run when
#       brimla-clipboard is installed already, so that it never removes a package it did not
#       install.
#
# Environment: BRIMLA_PACKAGE_BUILD (the build folder, default build-package/ in the checkout).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_PACKAGE_BUILD:-$root/build-package}"
readonly package=brimla-clipboard
readonly installed_app=/usr/bin/brimla-clipboard
readonly tray_timeout=30

# shellcheck source=lib/processes.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/processes.sh"

usage() {
  echo "usage: $0 [--check]" >&2
  exit 2
}

fail() {
  echo "package.sh: FAILED: $*" >&2
  exit 1
}

step() { echo "==> $*" >&2; }

# ---------------------------------------------------------------------------------------------
# Inside the private desktop: the installed program with a private home, until its tray icon is
# docked in the tray's panel; then it is stopped.
# ---------------------------------------------------------------------------------------------
check_tray_inside() {
  local log status tries id tree panel
  # Not local: the EXIT trap reads them after the function has returned.
  app_pid=""
  check_home="$(mktemp -d "${TMPDIR:-/tmp}/brimla-package-check.XXXXXX")"
  log="$check_home/app.log"
  trap 'if [ -n "$app_pid" ]; then kill -TERM "$app_pid" 2>/dev/null; fi; rm -rf "$check_home"' EXIT
  HOME="$check_home" XDG_CONFIG_HOME="$check_home/config" XDG_DATA_HOME="$check_home/data" \
    XDG_CACHE_HOME="$check_home/cache" XDG_STATE_HOME="$check_home/state" BRIMLA_LOG_STDERR=1 \
    "$installed_app" </dev/null >"$log" 2>&1 &
  app_pid=$!

  for ((tries = tray_timeout * 10; tries > 0; tries--)); do
    grep -q "Tray icon shown after" "$log" && break
    if exited "$app_pid"; then
      sed 's/^/  /' "$log" >&2
      fail "$installed_app exited before its tray icon was shown"
    fi
    sleep 0.1
  done
  if ((tries == 0)); then
    sed 's/^/  /' "$log" >&2
    fail "$installed_app showed no tray icon within $tray_timeout s"
  fi
  grep "Tray icon shown after" "$log" | sed 's/^/  /' >&2

  # The icon's own window sits inside the tray's panel: the top-level window after the panel's
  # line starts with the same indentation as the panel's.
  tree="$(xwininfo -root -tree)"
  panel="$(awk '/\("panel" "trayer"\)/ { found = 1; print; next }
                found && /^     0x/ { exit }
                found { print }' <<<"$tree")"
  [ -n "$panel" ] || fail "the tray's panel is not among the windows"
  if ! grep -q '("brimla-clipboard"' <<<"$panel"; then
    echo "$tree" >&2
    fail "the tray icon's window is not docked in the tray's panel"
  fi
  id="$(grep '("brimla-clipboard"' <<<"$panel" | awk '{ print $1; exit }')"
  echo "  tray icon window $id docked in the tray's panel" >&2

  kill -TERM "$app_pid"
  for ((tries = 100; tries > 0; tries--)); do
    exited "$app_pid" && break
    sleep 0.1
  done
  exited "$app_pid" || fail "$installed_app did not end within 10 s of SIGTERM"
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  if ((status != 0)); then
    sed 's/^/  /' "$log" >&2
    fail "$installed_app ended with status $status after SIGTERM"
  fi
  echo "  stopped; it ended with status 0" >&2
}

if [ "${1:-}" = __check-tray-inside ]; then
  check_tray_inside
  exit
fi

check=0
case "${1:-}" in
"") ;;
--check) check=1 ;;
*) usage ;;
esac
[ $# -le 1 ] || usage

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if ((check)) && dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  fail "$package is installed already; the check installs and removes it itself (apt remove $package)"
fi

# ---------------------------------------------------------------------------------------------
# Build the package.
# ---------------------------------------------------------------------------------------------
"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLA_BUILD_TESTS=OFF \
  -DBRIMLA_BUILD_BENCHMARKS=OFF
cmake --build "$build"
# A fresh output folder, so the one .deb in it is this build's.
packages="$build/packages"
rm -rf "$packages"
cpack --config "$build/CPackConfig.cmake" -B "$packages"
debs=("$packages"/"$package"_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "cpack made no single $package .deb in $packages"
fi
deb="${debs[0]}"

if ((!check)); then
  echo "$deb"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# Check it: contents, dependencies, install, run, remove.
# ---------------------------------------------------------------------------------------------
step "the package: $deb"
dpkg-deb --info "$deb"
depends="$(dpkg-deb --field "$deb" Depends)"
[ -n "$depends" ] || fail "the package declares no runtime dependencies"
for needed in libqt6widgets6 libsqlite3-0 qt6-image-formats-plugins; do
  grep -q "\b$needed\b" <<<"$depends" || fail "the dependencies lack $needed: $depends"
done

step "its files"
expected="./usr/bin/brimla
./usr/bin/brimla-clipboard
./usr/share/applications/brimla-clipboard.desktop
./usr/share/icons/hicolor/scalable/apps/brimla-clipboard.svg"
files="$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)"
echo "$files" | sed 's/^/  /' >&2
[ "$files" = "$expected" ] || fail "the package holds other files than the two programs, the desktop entry and the icon"

installed=0
remove_package() {
  if ((installed)); then
    step "removing $package"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$package" >&2 ||
      echo "package.sh: removing $package failed; remove it by hand (apt remove $package)" >&2
    installed=0
  fi
}
trap remove_package EXIT

step "installing it with apt"
installed=1
$sudo env DEBIAN_FRONTEND=noninteractive apt install -y "$deb" >&2 || fail "apt could not install $deb"
dpkg-query -W -f='${Status}' "$package" | grep -q "install ok installed" || fail "$package is not installed"
$sudo apt-get check >&2 || fail "apt finds unmet dependencies after the install"
[ -x "$installed_app" ] || fail "$installed_app is not there"
desktop-file-validate /usr/share/applications/brimla-clipboard.desktop ||
  fail "the installed desktop entry does not validate"
/usr/bin/brimla --help >/dev/null || fail "/usr/bin/brimla --help failed"

step "running $installed_app in a private desktop"
"$root/scripts/desktop-session.sh" bash "$root/scripts/package.sh" __check-tray-inside ||
  fail "the installed program did not show its tray icon in the private desktop"

trap - EXIT
remove_package
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || [ -e "$installed_app" ]; then
  fail "$package is still installed after apt remove"
fi
step "check passed: $deb installs, runs with its tray icon and is removed"
echo "$deb"

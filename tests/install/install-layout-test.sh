#!/usr/bin/env bash
# The install rules, as a user's `cmake --install` and the Debian package apply them: exactly the
# two programs, the desktop entry and the icon land in their XDG places (no test program,
# benchmark or helper), the entry validates, names a program and an icon that were installed, and
# the icon renders.
#
#   install-layout-test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/brimla-install.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT

failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="./bin/brimla
./bin/brimla-clipboard
./share/applications/brimla-clipboard.desktop
./share/icons/hicolor/scalable/apps/brimla-clipboard.svg"
actual="$(cd "$prefix" && find . -type f -o -type l | sort)"
if [ "$actual" != "$expected" ]; then
  fail "installed files differ from the expected ones"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi

entry="$prefix/share/applications/brimla-clipboard.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
exec_program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
[ -x "$prefix/bin/$exec_program" ] || fail "Exec names '$exec_program', which is not an installed program"
icon="$(sed -n 's/^Icon=//p' "$entry")"
icon_file="$prefix/share/icons/hicolor/scalable/apps/$icon.svg"
[ -f "$icon_file" ] || fail "Icon names '$icon', which is not an installed icon"

# The icon is drawn at a menu's size; an SVG that does not parse makes rsvg-convert fail.
if [ -f "$icon_file" ]; then
  rsvg-convert -w 48 -h 48 "$icon_file" -o "$prefix/icon.png" || fail "the icon does not render"
fi

"$prefix/bin/brimla" --help >/dev/null || fail "the installed brimla does not run"
exit "$failed"

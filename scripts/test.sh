#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test. The tests run inside a private
# X desktop (scripts/desktop-session.sh), which the desktop tests need and the others ignore. Then
# every fuzz target runs briefly over its corpus and regression examples (scripts/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_BUILD:-$root/build}"

"$root/scripts/install-deps.sh"
# Compiler-cache entries keyed by paths relative to the checkout, so another clone of the same
# sources (CI's, a second work tree) reuses them.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
"$root/scripts/desktop-session.sh" ctest --test-dir "$build" --output-on-failure --timeout 300 "$@"
"$root/scripts/fuzz.sh" --short

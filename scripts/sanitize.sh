#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer in its own folder
# (build-sanitize/) and runs every test there, in a private X desktop as scripts/test.sh does. Any
# report fails the test that caused it: undefined behaviour aborts instead of printing on.
#
#   scripts/sanitize.sh [CTEST-ARGS...]      e.g. scripts/sanitize.sh -L "unit|http"
#
# Slower than the normal build (about twice the time and memory); not part of the test command.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_SANITIZE_BUILD:-$root/build-sanitize}"

"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build"
# Leaks are looked for too, and none is suppressed.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
"$root/scripts/desktop-session.sh" ctest --test-dir "$build" --output-on-failure --timeout 900 "$@"

#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in their own folder (build-fuzz/, clang with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs them. docs/reliability.md has the figures of the long runs.
#
#   scripts/fuzz.sh --short [TARGET...]                the committed corpus and the regression
#                                                      examples, then a few seconds of fuzzing each;
#                                                      fails on any finding (scripts/test.sh runs it)
#   scripts/fuzz.sh --long [--minutes N] [TARGET...]   N minutes each (default 10), two at a time,
#                                                      niced; logs and a summary in build-fuzz/long/
#   ... -- LIBFUZZER-OPTIONS...                        passed on to every target, e.g. -len_control=0
#                                                      to start at the longest inputs at once
#
# Inputs found while fuzzing go to build-fuzz/scratch/TARGET/ (a temporary folder for --short), never
# into fuzz/corpus/. A crash, leak, undefined behaviour or time-out leaves its input in
# build-fuzz/findings/TARGET/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_FUZZ_BUILD:-$root/build-fuzz}"

usage() {
  echo "usage: scripts/fuzz.sh --short [TARGET...] | --long [--minutes N] [TARGET...] [-- LIBFUZZER-OPTIONS...]" >&2
  exit 2
}

mode=""
minutes=10
targets=()
extra_options=()
while (($#)); do
  case "$1" in
    --short | --long) mode="${1#--}" ;;
    --minutes)
      [ $# -ge 2 ] || usage
      minutes="$2"
      shift
      ;;
    fuzz_*) targets+=("$1") ;;
    --)
      shift
      extra_options=("$@")
      break
      ;;
    *) usage ;;
  esac
  shift
done
[ -n "$mode" ] || usage

all_targets=(fuzz_table_text fuzz_table_html fuzz_html fuzz_rtf fuzz_markdown fuzz_webarchive fuzz_image
  fuzz_ai_answers fuzz_shortcut fuzz_settings)
((${#targets[@]})) || targets=("${all_targets[@]}")

# The longest input each target is given, in bytes. Text parsers get room for the long lines and deep
# nesting where super-linear work shows; a stored shortcut or a settings file is small.
max_len() {
  case "$1" in
    fuzz_shortcut) echo 4096 ;;
    fuzz_settings) echo 16384 ;;
    *) echo 65536 ;;
  esac
}
# Memory per target in MB. An image may declare up to 100,000,000 pixels, which the preparation
# accepts: its decode buffers alone are 400 MB before the sanitizer's own overhead.
rss_limit() {
  case "$1" in
    fuzz_image) echo 4096 ;;
    *) echo 2048 ;;
  esac
}
# Seconds one input may take before it counts as a hang.
timeout_seconds=10

"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBRIMLA_BUILD_FUZZERS=ON -DBRIMLA_BUILD_DESKTOP=OFF -DBRIMLA_BUILD_TESTS=OFF -DBRIMLA_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"

# run TARGET SCRATCH SECONDS: fuzzes one target with its corpus and regression examples; every
# input of those folders runs first.
run() {
  local target="$1" scratch="$2" seconds="$3"
  local findings="$build/findings/$target"
  mkdir -p "$scratch" "$findings"
  local folders=("$scratch" "$root/fuzz/corpus/$target")
  [ -d "$root/fuzz/regressions/$target" ] && folders+=("$root/fuzz/regressions/$target")
  local options=(-max_total_time="$seconds" -timeout="$timeout_seconds" -max_len="$(max_len "$target")"
    -rss_limit_mb="$(rss_limit "$target")" -artifact_prefix="$findings/" -print_final_stats=1)
  [ -f "$root/fuzz/dict/$target.dict" ] && options+=(-dict="$root/fuzz/dict/$target.dict")
  "${launcher[@]}" "$build/fuzz/$target" "${options[@]}" "${extra_options[@]}" "${folders[@]}"
}

launcher=()
if [ "$mode" = short ]; then
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  failed=()
  for target in "${targets[@]}"; do
    echo "== $target"
    if ! run "$target" "$scratch/$target" 5 >"$scratch/$target.log" 2>&1; then
      cat "$scratch/$target.log"
      failed+=("$target")
    else
      grep -E "^Done [0-9]+ runs" "$scratch/$target.log" || true
    fi
  done
  if ((${#failed[@]})); then
    echo "fuzz: findings in ${failed[*]}; their inputs are in $build/findings/" >&2
    exit 1
  fi
  exit 0
fi

# Long runs: two at a time at the lowest priority, since the machine is shared.
launcher=(nice -n 19)
logs="$build/long"
mkdir -p "$logs"
summary="$logs/summary.txt"
: >"$summary"
seconds=$((minutes * 60))
status=0
# summarise TARGET EXIT-CODE: one line of the summary from the target's log.
summarise() {
  local target="$1" code="$2" log="$logs/$1.log"
  local seeds done_line cov_line
  seeds=$(find "$root/fuzz/corpus/$target" -type f | wc -l)
  done_line=$(grep -E "^Done [0-9]+ runs" "$log" | tail -1 || true)
  cov_line=$(grep -E "^#[0-9]+.*cov: " "$log" | tail -1 || true)
  printf '%s exit=%s seeds=%s | %s | %s\n' "$target" "$code" "$seeds" "${done_line:-no Done line}" \
    "${cov_line:-no coverage line}" >>"$summary"
  ((code == 0)) || status=1
}
declare -A running=() # pid -> target
reap_one() {
  local pid code
  wait -n -p pid "${!running[@]}" && code=0 || code=$?
  summarise "${running[$pid]}" "$code"
  unset "running[$pid]"
}
for target in "${targets[@]}"; do
  while ((${#running[@]} >= 2)); do reap_one; done
  echo "== $target (${minutes} min): $logs/$target.log"
  run "$target" "$build/scratch/$target" "$seconds" >"$logs/$target.log" 2>&1 &
  running[$!]="$target"
done
while ((${#running[@]})); do reap_one; done
cat "$summary"
exit "$status"

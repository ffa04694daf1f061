#!/usr/bin/env bash
# HTML and RTF to Markdown beside pandoc, in one run. Writes the generated inputs to files
# (rich_bench_inputs), times `brimla convert --to markdown --html FILE` (`--rtf FILE`) and
# `pandoc -f html -t gfm FILE` (`-f rtf`) on them as whole processes, then runs the in-process
# benchmarks (rich_bench, pandoc included). Figures go in docs/performance.md.
#
# Usage: bench/markdown-vs-pandoc.sh [BUILD_DIR]   (default: build; RelWithDebInfo)
#   RUNS=5          runs of each whole process (the median is shown); pandoc gets at most 3
#   IN_PROCESS=0    whole processes only
#   PANDOC_LIMIT=60 seconds pandoc may spend on one hostile input before it is stopped
#   INSTRUCTIONS=1  also count the instructions of one conversion (Converter::convert) of every
#                   input at every size under callgrind: growth that the load of a shared machine
#                   cannot blur (a few minutes; needs valgrind)
#
# pandoc (and valgrind, for INSTRUCTIONS=1) serve this benchmark only and are no build or test
# dependency: when one is missing the script says so and installs Debian's package with apt-get.
set -euo pipefail

build=${1:-build}
runs=${RUNS:-5}
pandocRuns=$((runs < 3 ? runs : 3))
pandocLimit=${PANDOC_LIMIT:-60}
sizes=(250000 500000 1000000)

for program in "$build/src/brimla" "$build/bench/rich_bench" "$build/bench/rich_bench_inputs"; do
  if [ ! -x "$program" ]; then
    echo "markdown-vs-pandoc: $program is missing; build it first:" >&2
    echo "  cmake --build $build --target brimla rich_bench rich_bench_inputs" >&2
    exit 1
  fi
done
installOnDemand() {
  local program=$1 why=$2
  command -v "$program" > /dev/null && return
  echo "markdown-vs-pandoc: $program, $why, is not installed; installing Debian's package $program" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$program"
}
installOnDemand pandoc "the reference of this benchmark"
[ "${INSTRUCTIONS:-0}" = 0 ] || installOnDemand valgrind "which counts the instructions"

work=$(mktemp -d /tmp/brimla-markdown-vs-pandoc.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/rich_bench_inputs" "$work"

# "wall user+system" of one run of the command, in seconds; "- -" when it failed or was stopped.
timeOnce() {
  local TIMEFORMAT='%R %U %S' times
  if times=$({ time "$@" > /dev/null 2> /dev/null; } 2>&1); then
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<< "$times"
  else
    echo "- -"
  fi
}

# The median wall and CPU time of `count` runs, as "wall cpu".
medianTime() {
  local count=$1
  shift
  for ((i = 0; i < count; i++)); do timeOnce "$@"; done |
    sort -n -k2 | awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.0f\n", a / b }'
}

echo "# HTML and RTF to Markdown, brimla and pandoc as whole processes"
echo
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $(pandoc --version | head -1); seconds, median of $runs runs (pandoc $pandocRuns)."
echo
echo "| input | size | brimla wall | brimla CPU | pandoc wall | pandoc CPU | pandoc CPU ÷ brimla CPU |"
echo "|---|---|---|---|---|---|---|"
for kind in html rtf; do
  for size in "${sizes[@]}"; do
    file="$work/$kind-document-$size.$kind"
    read -r ourWall ourCpu <<< "$(medianTime "$runs" "$build/src/brimla" convert --to markdown "--$kind" "$file")"
    read -r theirWall theirCpu <<< "$(medianTime "$pandocRuns" pandoc -f "$kind" -t gfm "$file")"
    echo "| $kind document | $size | $ourWall | $ourCpu | $theirWall | $theirCpu | $(ratio "$theirCpu" "$ourCpu") |"
  done
done
echo
echo "Hostile shapes: brimla at each size, pandoc once at the smallest (stopped after $pandocLimit s: '-')."
echo
echo "| input | brimla CPU ${sizes[0]} | ${sizes[1]} | ${sizes[2]} | pandoc CPU ${sizes[0]} |"
echo "|---|---|---|---|---|"
for file in "$work"/*-"${sizes[0]}".*; do
  name=$(basename "$file" "-${sizes[0]}.${file##*.}")
  [[ $name == *-document ]] && continue
  kind=${name%%-*}
  row="| $name"
  for size in "${sizes[@]}"; do
    read -r _ cpu <<< "$(medianTime "$runs" "$build/src/brimla" convert --to markdown "--$kind" "$work/$name-$size.$kind")"
    row+=" | $cpu"
  done
  read -r _ cpu <<< "$(timeOnce timeout "$pandocLimit" pandoc -f "$kind" -t gfm "$file")"
  echo "$row | $cpu |"
done

if [ "${IN_PROCESS:-1}" != 0 ]; then
  echo
  echo "# In process (CPU time, median of three repetitions; pandoc: the child's CPU time)"
  echo
  "$build/bench/rich_bench" --benchmark_filter='^(html|rtf|pandoc)' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>&1 | grep -E '^(Benchmark|-+$)|_median'
fi

if [ "${INSTRUCTIONS:-0}" != 0 ]; then
  echo
  echo "# Instructions of one Converter::convert, in millions (callgrind)"
  echo
  echo "| input | ${sizes[0]} | ${sizes[1]} | ${sizes[2]} |"
  echo "|---|---|---|---|"
  for route in htmlConvert rtfConvert; do
    for name in $("$build/bench/rich_bench" --benchmark_list_tests | awk -F/ -v r="$route" '$1 == r { print $2 }' | uniq); do
      row="| $route/$name"
      for size in "${sizes[@]}"; do
        benchmark="$route/$name/$size"
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" --toggle-collect='brimla::Converter::convert*' \
          "$build/bench/rich_bench" --benchmark_filter="^$benchmark\$" --benchmark_min_time=0.01 > "$work/callgrind.log" 2>&1
        iterations=$(awk -v b="$benchmark" '$1 == b { print $(NF - 1) }' "$work/callgrind.log")
        total=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/callgrind")
        # The benchmark converts once more before its iterations, to check the output.
        row+=" | $(awk -v t="$total" -v n="$iterations" 'BEGIN { printf "%.1f", t / (n + 1) / 1e6 }')"
      done
      echo "$row |"
    done
  done
fi

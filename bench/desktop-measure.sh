#!/usr/bin/env bash
# Measures the desktop application as it runs for a user, inside a private desktop
# (scripts/desktop-session.sh), and prints a Markdown table:
#   - time from launch to the "Tray icon shown" log line, with an empty and a filled history;
#   - resident memory and CPU time while idle, with an empty and a filled history;
#   - capture latency: from another client taking the clipboard until `brimla history list`
#     shows the copy (the store is polled every 20 ms; the figure includes the 0.5 s poll);
#   - the CPU time one recorded copy costs (CPU over the fill, less the idle rate, per copy).
#
#   bench/desktop-measure.sh [--items N] [--idle-seconds N] [--probes N] [--launches N]
#
# The history is filled through the clipboard, as a user fills it: one xclip copy at a time, the
# next one once the store shows the previous: N items take about N × 0.5 s, one poll each. The application
# runs with its own empty XDG folders, a history limit above N, and BRIMLA_LOG_STDERR=1 so that
# its log lines can be read. Uses $BRIMLA_BUILD (default build/): src/brimla-clipboard and
# src/brimla, built by scripts/test.sh or scripts/run.sh.
set -euo pipefail
export LC_ALL=C # a decimal point in EPOCHREALTIME and in printf
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_BUILD:-$root/build}"
app="$build/src/brimla-clipboard"
cli="$build/src/brimla"

usage() {
  echo "usage: $0 [--items N] [--idle-seconds N] [--probes N] [--launches N]" >&2
  exit 2
}

if [ "${1:-}" != "__inside" ]; then
  for program in "$app" "$cli"; do
    [ -x "$program" ] || { echo "desktop-measure: $program is missing: build first (scripts/run.sh)" >&2; exit 1; }
  done
  command -v xclip >/dev/null || { echo "desktop-measure: xclip is missing (scripts/install-deps.sh)" >&2; exit 1; }
  exec "$root/scripts/desktop-session.sh" bash "$0" __inside "$@"
fi
shift

items=1000
idle_seconds=60
probes=20
launches=5
while (($#)); do
  [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || usage
  case "$1" in
  --items) items="$2" ;;
  --idle-seconds) idle_seconds="$2" ;;
  --probes) probes="$2" ;;
  --launches) launches="$2" ;;
  *) usage ;;
  esac
  shift 2
done

work="$(mktemp -d "${TMPDIR:-/tmp}/brimla-measure.XXXXXX")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brimla Clipboard"
# The default limit (500) would trim the history being measured.
printf '{"maxHistoryItems": %d}\n' $((items + probes + 100)) >"$XDG_CONFIG_HOME/Brimla Clipboard/settings.json"
store="$XDG_DATA_HOME/Brimla Clipboard/clipboard.store"
ticks_per_second="$(getconf CLK_TCK)"
app_pid=""
xclip_pid=""

log() { echo "desktop-measure: $*" >&2; }
die() {
  log "$*"
  exit 1
}

# Microseconds since the epoch, without starting a process.
now_us() {
  local t="$EPOCHREALTIME"
  echo $((${t%.*} * 1000000 + 10#${t#*.}))
}

exited() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  stat="${stat##*) }"
  [ "${stat%% *}" = Z ]
}

# CPU time of the application so far (user + system, all threads), in ms; 10 ms resolution.
cpu_ms() {
  local stat fields
  read -r stat <"/proc/$app_pid/stat"
  read -r -a fields <<<"${stat##*) }"
  echo $(((fields[11] + fields[12]) * 1000 / ticks_per_second))
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status"; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
minimum() { sort -n | head -1; }
maximum() { sort -n | tail -1; }

# Starts the application and waits for its tray icon; sets launch_ms (seen from here) and
# reported_ms (the application's own count from main()).
start_app() {
  local log="$work/app.log" started line
  : >"$log"
  started="$(now_us)"
  BRIMLA_LOG_STDERR=1 "$app" >/dev/null 2>"$log" &
  app_pid=$!
  for ((tries = 0; tries < 3000; tries++)); do
    line="$(grep -m1 'Tray icon shown' "$log" || true)"
    [ -n "$line" ] && break
    exited "$app_pid" && die "brimla-clipboard ended while starting: $(cat "$log")"
    sleep 0.01
  done
  [ -n "$line" ] || die "no tray icon after 30 s: $(cat "$log")"
  launch_ms=$((($(now_us) - started) / 1000))
  reported_ms="$(sed -n 's/.*Tray icon shown after \([0-9]*\) ms.*/\1/p' <<<"$line")"
}

stop_app() {
  kill -TERM "$app_pid"
  while ! exited "$app_pid"; do sleep 0.05; done
  wait "$app_pid" || die "brimla-clipboard ended with status $? on SIGTERM"
  app_pid=""
}

cleanup() {
  [ -z "$app_pid" ] || kill -TERM "$app_pid" 2>/dev/null || true
  [ -z "$xclip_pid" ] || kill -TERM "$xclip_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Puts TEXT on the clipboard with a new xclip, which keeps it until the next one takes over.
copy() {
  local previous="$xclip_pid"
  printf '%s' "$1" | xclip -quiet -selection clipboard >/dev/null 2>&1 &
  xclip_pid=$!
  if [ -n "$previous" ]; then
    while ! exited "$previous"; do sleep 0.01; done
    wait "$previous" || true
  fi
}

newest_shows() { "$cli" --store "$store" history list --limit 1 --json 2>/dev/null | grep -qF -- "$1"; }

# Copies TEXT and waits until the newest item's title shows MARKER (the start of TEXT: a title may
# be shortened); sets latency_ms.
copy_and_wait() {
  local started
  started="$(now_us)"
  copy "$1"
  for ((tries = 0; tries < 500; tries++)); do
    newest_shows "$2" && break
    sleep 0.02
  done
  ((tries < 500)) || die "the copy \"$1\" was not recorded within 10 s"
  latency_ms=$((($(now_us) - started) / 1000))
}

# Starts and stops the application LAUNCHES times; sets median_launch_ms and median_reported_ms.
measure_launches() {
  local i launch_list="" reported_list=""
  for ((i = 0; i < launches; i++)); do
    start_app
    launch_list+="$launch_ms"$'\n'
    reported_list+="$reported_ms"$'\n'
    sleep 0.5
    stop_app
  done
  median_launch_ms="$(median <<<"${launch_list%$'\n'}")"
  median_reported_ms="$(median <<<"${reported_list%$'\n'}")"
}

# Leaves the running application alone for IDLE_SECONDS; sets idle_cpu_ms and idle_rss_kb.
measure_idle() {
  local before
  before="$(cpu_ms)"
  sleep "$idle_seconds"
  idle_cpu_ms=$(($(cpu_ms) - before))
  idle_rss_kb="$(rss_kb)"
}

words=(clipboard history copy paste Oslo Bergen blåbær smørbrød kaffe tekst item window tray
  record store note list search "æøå" letter line)
sample_text() {
  local i="$1" n text="History item $1:"
  for ((n = 0; n < 3 + i % 17; n++)); do text+=" ${words[(i * 7 + n * 3) % ${#words[@]}]}"; done
  echo "$text"
}

log "launch time, empty history ($launches launches)"
measure_launches
launch_empty="$median_launch_ms" reported_empty="$median_reported_ms"

log "idle ${idle_seconds} s, empty history"
start_app
sleep 3 # start-up work settles
measure_idle
idle_cpu_empty="$idle_cpu_ms" idle_rss_empty="$idle_rss_kb"

log "filling the history with $items copies through the clipboard"
fill_cpu_before="$(cpu_ms)"
fill_started="$(now_us)"
for ((i = 1; i <= items; i++)); do
  copy_and_wait "$(sample_text "$i")" "History item $i:"
  ((i % 100)) || log "  $i copies recorded"
done
fill_us=$(($(now_us) - fill_started))
fill_cpu=$(($(cpu_ms) - fill_cpu_before))
fill_rss="$(rss_kb)"
# The idle rate over the fill's duration is not the copies' cost.
per_copy_us=$(((fill_cpu * 1000 - idle_cpu_empty * fill_us / (idle_seconds * 1000)) / items))
stop_app
recorded="$("$cli" --store "$store" history list --limit $((items * 2)) | wc -l)"
[ "$recorded" -eq "$items" ] || die "the store holds $recorded items, expected $items"

log "launch time, $items items ($launches launches)"
measure_launches
launch_full="$median_launch_ms" reported_full="$median_reported_ms"

log "idle ${idle_seconds} s, $items items"
start_app
sleep 3
measure_idle
idle_cpu_full="$idle_cpu_ms" idle_rss_full="$idle_rss_kb"

log "capture latency ($probes copies at random moments of the poll)"
probe_latencies=""
for ((i = 1; i <= probes; i++)); do
  sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
  copy_and_wait "Latency probe $i, $RANDOM" "Latency probe $i,"
  probe_latencies+="$latency_ms"$'\n'
done
probe_latencies="${probe_latencies%$'\n'}"
stop_app

mb() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb / 1024 }'; }
cpu_model="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
cat <<EOF
Measured $(date -u +%Y-%m-%d) on $(nproc) cores ($cpu_model), Xvfb + openbox + trayer, $(basename "$build") build.

| measurement | brimla-clipboard |
|---|---|
| launch → "Tray icon shown" logged, empty history (median of $launches) | $launch_empty ms (the application's own count from \`main()\`: $reported_empty ms) |
| the same with $items items | $launch_full ms ($reported_full ms) |
| resident memory, idle, empty history | $(mb "$idle_rss_empty") |
| resident memory, idle, $items items (fresh start) | $(mb "$idle_rss_full") |
| resident memory right after recording $items copies | $(mb "$fill_rss") |
| CPU time over ${idle_seconds} s idle, empty history | $idle_cpu_empty ms |
| CPU time over ${idle_seconds} s idle, $items items | $idle_cpu_full ms |
| capture latency, copy → \`brimla history list\` shows it (median of $probes; min–max) | $(median <<<"$probe_latencies") ms ($(minimum <<<"$probe_latencies")–$(maximum <<<"$probe_latencies") ms) |
| CPU time per recorded copy ($items copies, idle rate subtracted) | $(awk -v us="$per_copy_us" 'BEGIN { printf "%.2f ms", us / 1000 }') |
EOF

#!/usr/bin/env bash
# Measures the desktop application as it runs for a user, beside CopyQ (Debian's `copyq`, another
# clipboard manager) in the same run, and prints two Markdown tables.
#
# Side by side, each program alone in a private desktop of its own (scripts/desktop-session.sh),
# once with a tray (trayer) and once without (as GNOME's default desktop), both with empty
# histories:
#   - CPU time and wake-ups per minute while idle, from /proc/PID/task/*/schedstat (nanoseconds of
#     CPU, and time slices: how often a thread was put on a CPU), summed over every thread of every
#     process the program runs (CopyQ runs several);
#   - resident memory while idle (VmRSS, and PSS, which shares the libraries' pages out between
#     the processes that map them, so that a sum over several processes is fair);
#   - the CPU time one recorded copy costs: --copies copies through the clipboard, one xclip each,
#     0.6 s apart (more than one 0.5 s poll), CPU over them less the idle rate, per copy recorded;
#   - for reference, a Qt program that only runs a 0.5 s timer (bench/IdleTimerReference.cpp): what a
#     wake-up of Qt's event loop costs on this machine, with nothing of the application in it.
# Then, with a tray, the application alone:
#   - time from launch to the "Tray icon shown" log line, with an empty and a filled history;
#   - CPU, wake-ups and memory while idle with a filled history;
#   - capture latency: from another client taking the clipboard until `brimla history list`
#     shows the copy (the store is polled every 20 ms; the figure includes the 0.5 s poll).
#
#   bench/desktop-measure.sh [--items N] [--copies N] [--idle-seconds N] [--probes N] [--launches N]
#
# The filled history is made through the clipboard, as a user fills it: one xclip copy at a time,
# the next one once the store shows the previous: N items take about N × 0.3 s. Each program runs
# with its own empty XDG folders and a history limit above what it is given. CopyQ is installed
# with apt-get when it is missing (it is a reference for this script, not needed to build or
# test). Uses $BRIMLA_BUILD (default build/): src/brimla-clipboard, src/brimla and
# bench/idle-timer-reference.
set -euo pipefail
export LC_ALL=C # a decimal point in EPOCHREALTIME and in printf
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_BUILD:-$root/build}"
app="$build/src/brimla-clipboard"
cli="$build/src/brimla"
reference="$build/bench/idle-timer-reference"
readonly copy_pace=0.6 settle_seconds=5

# shellcheck source=scripts/lib/processes.sh
source "$root/scripts/lib/processes.sh"
# shellcheck source=bench/lib/measure.sh
source "$root/bench/lib/measure.sh"

usage() {
  echo "usage: $0 [--items N] [--copies N] [--idle-seconds N] [--probes N] [--launches N]" >&2
  exit 2
}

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

# A private home and XDG folders for the program measured; sets work.
private_home() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/brimla-measure.XXXXXX")"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME"
}

# process_tree PID: PID and every process below it, one a line.
process_tree() {
  local -A children=()
  local stat pid ppid rest queue=("$1") next
  for stat in /proc/[0-9]*/stat; do
    { read -r rest <"$stat"; } 2>/dev/null || continue
    pid="${rest%% *}"
    rest="${rest##*) }"
    read -r _ ppid _ <<<"$rest"
    children[$ppid]+=" $pid"
  done
  while ((${#queue[@]})); do
    next="${queue[0]}"
    queue=("${queue[@]:1}")
    echo "$next"
    # shellcheck disable=SC2206 # the list is pids separated by spaces
    queue+=(${children[$next]:-})
  done
}

# sched_of PID: "cpu_ns slices" summed over the threads of PID (ended threads are not counted:
# an idle program keeps its threads).
sched_of() {
  local cpu=0 slices=0 run count task
  for task in /proc/"$1"/task/*/schedstat; do
    { read -r run _ count <"$task"; } 2>/dev/null || continue
    cpu=$((cpu + run)) slices=$((slices + count))
  done
  echo "$cpu $slices"
}

# Snapshots of the program's processes: snapshot NAME fills the associative arrays NAME_cpu and
# NAME_slices by pid. The arrays are the caller's, reached through name references, which look
# unused to the linter; their keys are pids, which need the $.
# shellcheck disable=SC2034,SC2004
snapshot() {
  local -n cpu_by_pid="$1_cpu" slices_by_pid="$1_slices"
  local pid cpu slices
  cpu_by_pid=() slices_by_pid=()
  for pid in $(process_tree "$program_pid"); do
    read -r cpu slices < <(sched_of "$pid")
    cpu_by_pid[$pid]=$cpu slices_by_pid[$pid]=$slices
  done
}

# between FROM TO: sets delta_cpu_ns and delta_slices over the processes present in both snapshots,
# and processes_seen to how many that were.
# shellcheck disable=SC2004
between() {
  local -n from_cpu="$1_cpu" from_slices="$1_slices" to_cpu="$2_cpu" to_slices="$2_slices"
  local pid
  delta_cpu_ns=0 delta_slices=0 processes_seen=0
  for pid in "${!to_cpu[@]}"; do
    [ -n "${from_cpu[$pid]:-}" ] || {
      log "  process $pid started meanwhile; left out"
      continue
    }
    delta_cpu_ns=$((delta_cpu_ns + to_cpu[$pid] - from_cpu[$pid]))
    delta_slices=$((delta_slices + to_slices[$pid] - from_slices[$pid]))
    processes_seen=$((processes_seen + 1))
  done
}

# memory_kb: sets rss_kb and pss_kb, summed over the program's processes.
memory_kb() {
  local pid value
  rss_kb=0 pss_kb=0
  for pid in $(process_tree "$program_pid"); do
    value="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)" && rss_kb=$((rss_kb + ${value:-0}))
    value="$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null)" && pss_kb=$((pss_kb + ${value:-0}))
  done
}

# Puts TEXT on the clipboard with a new xclip, which keeps it until the next one takes over.
xclip_pid=""
copy() {
  local previous="$xclip_pid"
  printf '%s' "$1" | xclip -quiet -selection clipboard >/dev/null 2>&1 &
  xclip_pid=$!
  if [ -n "$previous" ]; then
    while ! exited "$previous"; do sleep 0.01; done
    wait "$previous" || true
  fi
}

words=(clipboard history copy paste Oslo Bergen blåbær smørbrød kaffe tekst item window tray
  record store note list search "æøå" letter line)
sample_text() {
  local i="$1" n text="History item $1:"
  for ((n = 0; n < 3 + i % 17; n++)); do text+=" ${words[(i * 7 + n * 3) % ${#words[@]}]}"; done
  echo "$text"
}

# Stops the measured program by its pid and waits until all its processes are gone; those still
# there after 10 s are killed.
stop_program() {
  local pids pid
  pids="$(process_tree "$program_pid")"
  kill -TERM "$program_pid" 2>/dev/null || true
  for pid in $pids; do
    wait_until 10 exited "$pid" || kill -KILL "$pid" 2>/dev/null || true
  done
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

cleanup() {
  [ -z "${program_pid:-}" ] || kill -TERM "$program_pid" 2>/dev/null || true
  [ -z "$xclip_pid" ] || kill -TERM "$xclip_pid" 2>/dev/null || true
  [ -z "${work:-}" ] || rm -rf "$work"
}

# ---------------------------------------------------------------------------------------------
# Inside a desktop: one program, idle and then copies; key=value lines to RESULTS.
#   desktop-measure.sh __side-by-side PROGRAM RESULTS IDLE_SECONDS COPIES
# ---------------------------------------------------------------------------------------------
# Whether the program has come up; the script ends when it has ended instead.
brimla_started() {
  grep -q 'Started; history store' "$work/log" && return 0
  ! exited "$program_pid" || die "brimla-clipboard ended while starting: $(cat "$work/log")"
  return 1
}
copyq_started() {
  copyq count >/dev/null 2>&1 && return 0
  ! exited "$program_pid" || die "copyq ended while starting: $(cat "$work/log")"
  return 1
}

side_by_side() {
  local name="$1" results="$2" idle_seconds="$3" copies="$4" i up=true recorded
  trap cleanup EXIT
  private_home
  case "$name" in
  brimla)
    mkdir -p "$XDG_CONFIG_HOME/Brimla Clipboard"
    printf '{"maxHistoryItems": %d}\n' $((copies + 100)) >"$XDG_CONFIG_HOME/Brimla Clipboard/settings.json"
    BRIMLA_LOG_STDERR=1 "$app" >/dev/null 2>"$work/log" &
    program_pid=$!
    wait_until 30 brimla_started || up=false
    ;;
  copyq)
    copyq >"$work/log" 2>&1 &
    program_pid=$!
    wait_until 30 copyq_started || up=false
    copyq config maxitems $((copies + 100)) >/dev/null # the default, 200, could trim the copies
    ;;
  reference)
    "$reference" >/dev/null 2>"$work/log" &
    program_pid=$!
    ;;
  esac
  $up || die "$name did not come up within 30 s: $(cat "$work/log")"
  sleep "$settle_seconds"

  log "  idle ${idle_seconds} s"
  # shellcheck disable=SC2034 # filled by snapshot
  local -A idle0_cpu idle0_slices idle1_cpu idle1_slices fill0_cpu fill0_slices fill1_cpu fill1_slices
  snapshot idle0
  sleep "$idle_seconds"
  snapshot idle1
  between idle0 idle1
  memory_kb
  {
    echo "processes=$processes_seen"
    echo "idle_cpu_ns_per_minute=$((delta_cpu_ns * 60 / idle_seconds))"
    echo "idle_slices_per_minute=$((delta_slices * 60 / idle_seconds))"
    echo "idle_rss_kb=$rss_kb"
    echo "idle_pss_kb=$pss_kb"
  } >"$results"
  local idle_cpu_ns="$delta_cpu_ns"

  if [ "$name" != reference ] && ((copies > 0)); then
    log "  $copies copies, ${copy_pace} s apart"
    snapshot fill0
    local started
    started="$(now_us)"
    for ((i = 1; i <= copies; i++)); do
      copy "$(sample_text "$i")"
      sleep "$copy_pace"
    done
    sleep "$settle_seconds" # work a program leaves for later (saving) is part of the copies' cost
    local fill_us=$(($(now_us) - started))
    snapshot fill1
    between fill0 fill1
    memory_kb
    case "$name" in
    brimla) recorded="$("$cli" --store "$XDG_DATA_HOME/Brimla Clipboard/clipboard.store" history list \
      --limit $((copies * 2)) | wc -l)" ;;
    copyq) recorded="$(copyq count)" ;;
    esac
    ((recorded > 0)) || die "$name recorded none of the $copies copies"
    {
      echo "copies=$copies"
      echo "recorded=$recorded"
      # The idle rate over the copies' duration is not the copies' cost.
      echo "per_copy_ns=$(((delta_cpu_ns - idle_cpu_ns * (fill_us / 1000) / (idle_seconds * 1000)) / recorded))"
      echo "filled_rss_kb=$rss_kb"
      echo "filled_pss_kb=$pss_kb"
    } >>"$results"
  fi
  stop_program
}

# ---------------------------------------------------------------------------------------------
# Inside a desktop with a tray: the application alone (launch, a filled history, latency).
#   desktop-measure.sh __application RESULTS ITEMS IDLE_SECONDS PROBES LAUNCHES
# ---------------------------------------------------------------------------------------------
application() {
  local results="$1" items="$2" idle_seconds="$3" probes="$4" launches="$5"
  trap cleanup EXIT
  private_home
  mkdir -p "$XDG_CONFIG_HOME/Brimla Clipboard"
  # The default limit (500) would trim the history being measured.
  printf '{"maxHistoryItems": %d}\n' $((items + probes + 100)) >"$XDG_CONFIG_HOME/Brimla Clipboard/settings.json"
  local store="$XDG_DATA_HOME/Brimla Clipboard/clipboard.store"

  # Starts the application and waits for its tray icon; sets launch_ms (seen from here) and
  # reported_ms (the application's own count from main()).
  start_app() {
    local started line tries
    : >"$work/app.log"
    started="$(now_us)"
    BRIMLA_LOG_STDERR=1 "$app" >/dev/null 2>"$work/app.log" &
    program_pid=$!
    for ((tries = 0; tries < 3000; tries++)); do
      line="$(grep -m1 'Tray icon shown' "$work/app.log" || true)"
      [ -n "$line" ] && break
      exited "$program_pid" && die "brimla-clipboard ended while starting: $(cat "$work/app.log")"
      sleep 0.01
    done
    [ -n "$line" ] || die "no tray icon after 30 s: $(cat "$work/app.log")"
    launch_ms=$((($(now_us) - started) / 1000))
    reported_ms="$(sed -n 's/.*Tray icon shown after \([0-9]*\) ms.*/\1/p' <<<"$line")"
  }

  # Starts and stops the application LAUNCHES times; prints the medians "launch reported".
  measure_launches() {
    local i launch_list="" reported_list=""
    for ((i = 0; i < launches; i++)); do
      start_app
      launch_list+="$launch_ms"$'\n'
      reported_list+="$reported_ms"$'\n'
      sleep 0.5
      stop_program
    done
    echo "$(median <<<"${launch_list%$'\n'}") $(median <<<"${reported_list%$'\n'}")"
  }

  newest_shows() { "$cli" --store "$store" history list --limit 1 --json 2>/dev/null | grep -qF -- "$1"; }

  # Copies TEXT and waits until the newest item's title shows MARKER (the start of TEXT: a title
  # may be shortened); sets latency_ms.
  copy_and_wait() {
    local started
    started="$(now_us)"
    copy "$1"
    wait_until 10 newest_shows "$2" || die "the copy \"$1\" was not recorded within 10 s"
    latency_ms=$((($(now_us) - started) / 1000))
  }

  local launch_empty launch_full i recorded probe_latencies=""
  log "  launch time, empty history ($launches launches)"
  launch_empty="$(measure_launches)"

  log "  filling the history with $items copies through the clipboard"
  start_app
  for ((i = 1; i <= items; i++)); do
    copy_and_wait "$(sample_text "$i")" "History item $i:"
    ((i % 100)) || log "    $i copies recorded"
  done
  memory_kb
  local fill_rss_kb="$rss_kb"
  stop_program
  recorded="$("$cli" --store "$store" history list --limit $((items * 2)) | wc -l)"
  [ "$recorded" -eq "$items" ] || die "the store holds $recorded items, expected $items"

  log "  launch time, $items items ($launches launches)"
  launch_full="$(measure_launches)"

  log "  idle ${idle_seconds} s, $items items"
  start_app
  sleep "$settle_seconds"
  # shellcheck disable=SC2034 # filled by snapshot
  local -A idle0_cpu idle0_slices idle1_cpu idle1_slices
  snapshot idle0
  sleep "$idle_seconds"
  snapshot idle1
  between idle0 idle1
  memory_kb

  log "  capture latency ($probes copies at random moments of the poll)"
  for ((i = 1; i <= probes; i++)); do
    sleep "0.$(printf '%03d' $((RANDOM % 1000)))"
    copy_and_wait "Latency probe $i, $RANDOM" "Latency probe $i,"
    probe_latencies+="$latency_ms "
  done
  stop_program
  {
    echo "launch_empty=\"$launch_empty\""
    echo "launch_full=\"$launch_full\""
    echo "fill_rss_kb=$fill_rss_kb"
    echo "full_idle_cpu_ns_per_minute=$((delta_cpu_ns * 60 / idle_seconds))"
    echo "full_idle_slices_per_minute=$((delta_slices * 60 / idle_seconds))"
    echo "full_idle_rss_kb=$rss_kb"
    echo "full_idle_pss_kb=$pss_kb"
    echo "probe_latencies=\"${probe_latencies% }\""
  } >"$results"
}

case "${1:-}" in
__side-by-side)
  shift
  side_by_side "$@"
  exit 0
  ;;
__application)
  shift
  application "$@"
  exit 0
  ;;
esac

# ---------------------------------------------------------------------------------------------
# Outside: one private desktop per measurement, then the tables.
# ---------------------------------------------------------------------------------------------
items=1000
copies=200
idle_seconds=60
probes=20
launches=5
while (($#)); do
  [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || usage
  case "$1" in
  --items) items="$2" ;;
  --copies) copies="$2" ;;
  --idle-seconds) idle_seconds="$2" ;;
  --probes) probes="$2" ;;
  --launches) launches="$2" ;;
  *) usage ;;
  esac
  shift 2
done
((idle_seconds > 0)) || usage

for program in "$app" "$cli" "$reference"; do
  [ -x "$program" ] || die "$program is missing: build first (cmake --build build)"
done
command -v xclip >/dev/null || die "xclip is missing (scripts/install-deps.sh)"
if ! command -v copyq >/dev/null; then
  log "CopyQ is measured beside the application; installing Debian's copyq"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends copyq >/dev/null ||
    die "could not install copyq"
fi

results="$(mktemp -d "${TMPDIR:-/tmp}/brimla-measure-results.XXXXXX")"
trap 'rm -rf "$results"' EXIT
session="$root/scripts/desktop-session.sh"
self="$(readlink -f "$0")"

# The programs take turns, so that a change in the machine's load meets them alike.
for tray in tray no-tray; do
  option=""
  [ "$tray" = tray ] || option=--no-tray
  for name in brimla copyq reference; do
    [ "$name" != reference ] || [ "$tray" = tray ] || continue
    log "$name, $tray"
    # shellcheck disable=SC2086 # an empty option is no argument
    "$session" $option bash "$self" __side-by-side "$name" "$results/$name-$tray" "$idle_seconds" "$copies" ||
      die "the measurement of $name ($tray) failed"
  done
done
log "brimla-clipboard alone, tray"
"$session" bash "$self" __application "$results/application" "$items" "$idle_seconds" "$probes" "$launches" ||
  die "the measurement of the application alone failed"

# value FILE KEY: a value the measurement wrote.
value() { sed -n "s/^$2=//p" "$results/$1" | tr -d '"'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f ms", ns / 1e6 }'; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb / 1024 }'; }
cell() {
  local file="$1" row="$2"
  [ -e "$results/$file" ] && [ -n "$(value "$file" processes)" ] || {
    echo "–"
    return
  }
  case "$row" in
  processes) value "$file" processes ;;
  cpu) ms "$(value "$file" idle_cpu_ns_per_minute)" ;;
  slices) value "$file" idle_slices_per_minute ;;
  memory) echo "$(mb "$(value "$file" idle_rss_kb)") ($(mb "$(value "$file" idle_pss_kb)"))" ;;
  copy)
    if [ -n "$(value "$file" per_copy_ns)" ]; then
      echo "$(ms "$(value "$file" per_copy_ns)") ($(value "$file" recorded) of $(value "$file" copies) recorded)"
    else
      echo "–"
    fi
    ;;
  filled)
    if [ -n "$(value "$file" filled_rss_kb)" ]; then
      echo "$(mb "$(value "$file" filled_rss_kb)") ($(mb "$(value "$file" filled_pss_kb)"))"
    else
      echo "–"
    fi
    ;;
  esac
}
row() {
  local label="$1" kind="$2" line
  line="| $label |"
  for file in brimla-tray copyq-tray brimla-no-tray copyq-no-tray reference-tray; do
    line+=" $(cell "$file" "$kind") |"
  done
  echo "$line"
}
sorted() { tr ' ' '\n' | sort -n; }
latencies="$(value application probe_latencies)"
read -r launch_empty reported_empty <<<"$(value application launch_empty)"
read -r launch_full reported_full <<<"$(value application launch_full)"
cpu_model="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
cat <<EOF
Measured $(date -u +%Y-%m-%d) on $(nproc) cores ($cpu_model), load average now $(cut -d' ' -f1-3 /proc/loadavg), $(basename "$build") build, CopyQ $(dpkg-query -W -f='${Version}' copyq 2>/dev/null || echo "?").

| over ${idle_seconds} s idle, then $copies copies | brimla-clipboard, tray | CopyQ, tray | brimla-clipboard, no tray | CopyQ, no tray | a Qt program with only a 0.5 s timer |
|---|---|---|---|---|---|
$(row "processes" processes)
$(row "CPU time per minute idle" cpu)
$(row "wake-ups (time slices) per minute idle" slices)
$(row "resident memory idle, RSS (PSS)" memory)
$(row "CPU time per recorded copy" copy)
$(row "resident memory after the copies, RSS (PSS)" filled)

| brimla-clipboard alone, with a tray | value |
|---|---|
| launch → "Tray icon shown" logged, empty history (median of $launches) | $launch_empty ms (the application's own count from \`main()\`: $reported_empty ms) |
| the same with $items items | $launch_full ms ($reported_full ms) |
| resident memory right after recording $items copies (RSS) | $(mb "$(value application fill_rss_kb)") |
| idle with $items items (fresh start): CPU time, wake-ups per minute | $(ms "$(value application full_idle_cpu_ns_per_minute)"), $(value application full_idle_slices_per_minute) |
| resident memory idle with $items items, RSS (PSS) | $(mb "$(value application full_idle_rss_kb)") ($(mb "$(value application full_idle_pss_kb)")) |
| capture latency, copy → \`brimla history list\` shows it (median of $probes; min–max) | $(sorted <<<"$latencies" | median) ms ($(sorted <<<"$latencies" | head -1)–$(sorted <<<"$latencies" | tail -1) ms) |
EOF

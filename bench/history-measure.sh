#!/usr/bin/env bash
# Measures the history window in the running application over histories of 1,000, 10,000 and
# 100,000 items (run it inside scripts/desktop-session.sh). Each history is filled with
# `brimla history add --lines`; then, for each size:
#   - the store file's size, and its size with the search index dropped (sqlite3, VACUUM);
#   - from the request (`brimla-clipboard --history`) to the window's first paint, the first
#     opening and a second one (the application's "History window on screen" log line);
#   - every keystroke of a common word ("meeting", in most items) and of a rare one ("zephyr",
#     in one item of 5,000, the newest of them half-way down the history), typed with xdotool:
#     the time the window took to list the results, store and list together (the "Search of"
#     log line);
#   - resident memory (VmRSS) idle and with the window open.
#
#   scripts/desktop-session.sh bench/history-measure.sh [SIZES...]
#
# Uses $BRIMLA_BUILD (default build/): src/brimla-clipboard and src/brimla.
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_BUILD:-$root/build}"
app="$build/src/brimla-clipboard"
cli="$build/src/brimla"
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 10000 100000)

measure=history
# shellcheck source=scripts/lib/processes.sh
source "$root/scripts/lib/processes.sh"
# shellcheck source=bench/lib/app-run.sh
source "$root/bench/lib/app-run.sh"
[ -n "${DISPLAY:-}" ] || { echo "history-measure: no DISPLAY; run it in scripts/desktop-session.sh" >&2 && exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/brimla-history.XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

maximum() { sort -n | tail -1; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f MiB", b / 1048576 }'; }

# Lines like the texts people copy: words in several languages, an address, numbers; "zephyr" in
# one line of 5,000, placed from the middle of the history back.
make_lines() {
  awk -v n="$1" 'BEGIN {
    split("invoice meeting blåbær https://example.com/page total 42 notes København project deadline réunion TODO", w, " ")
    for (i = 0; i < n; i++) {
      len = 6 + i % 30; line = ""
      for (k = 0; k < len; k++) line = line w[(i * 7 + k * 13) % 12 + 1] " "
      if (i % 5000 == 17 && i < n / 2) line = line "zephyr "
      print line i
    }
  }'
}

echo "| items | store file | without the index | first opening | second opening | common word, per keystroke (median / max) | rare word, per keystroke (median / max) | memory idle | memory, window open |"
echo "|---|---|---|---|---|---|---|---|---|"
for size in "${sizes[@]}"; do
  home="$work/$size"
  mkdir -p "$home/config" "$home/runtime"
  chmod 700 "$home/runtime"
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime"
  make_lines "$size" >"$home/lines.txt"
  "$cli" history add --app "Text Editor" --lines "$home/lines.txt"
  "$cli" settings set maxHistoryItems 0 >/dev/null
  store="$XDG_DATA_HOME/Brimla Clipboard/clipboard.store"
  with_index=$(stat -c %s "$store")
  cp "$store" "$home/plain.store"
  sqlite3 "$home/plain.store" "DROP TABLE item_search; VACUUM;"
  without_index=$(stat -c %s "$home/plain.store")

  log="$home/app.log"
  BRIMLA_LOG_STDERR=1 "$app" 2>"$log" &
  pid=$!
  wait_for "Started; history store" 1 20
  sleep 1.5 # past the picker's warm-up
  rss_idle=$(awk '/^VmRSS:/ { print $2 * 1024 }' "/proc/$pid/status")

  "$app" --history
  wait_for "History window on screen" 1 20
  sleep 0.3
  rss_open=$(awk '/^VmRSS:/ { print $2 * 1024 }' "/proc/$pid/status")
  typed=0
  type_word() { # WORD: one keystroke at a time, each waited for; prints the times
    local word="$1" i
    for ((i = 1; i <= ${#word}; i++)); do
      local before
      before=$(grep -c -- "Search of $i bytes" "$log" || true)
      xdotool type "${word:i-1:1}"
      typed=$((typed + 1))
      wait_for "Search of $i bytes" $((before + 1)) 20
      grep "Search of $i bytes" "$log" | tail -1 | sed -E 's/.* in ([0-9.]+) ms.*/\1/'
    done
  }
  common=$(type_word meeting)
  xdotool key Escape # clears the search (listing the newest again)
  typed=$((typed + 1))
  wait_for "Search of" "$typed" 20
  rare=$(type_word zephyr)
  xdotool key Escape Escape
  sleep 0.5
  "$app" --history
  wait_for "History window on screen" 2 20
  xdotool key Escape
  opened=($(grep "History window on screen" "$log" | sed -E 's/.*screen ([0-9.]+) ms.*/\1/'))
  kill "$pid" && wait "$pid" 2>/dev/null || true
  pid=""

  echo "| $size | $(mib "$with_index") | $(mib "$without_index") | ${opened[0]} ms | ${opened[1]} ms" \
    "| $(median <<<"$common") / $(maximum <<<"$common") ms | $(median <<<"$rare") / $(maximum <<<"$rare") ms" \
    "| $(mib "$rss_idle") | $(mib "$rss_open") |"
  echo "  keystrokes of \"meeting\": $(echo $common) ms; of \"zephyr\": $(echo $rare) ms" >&2
done

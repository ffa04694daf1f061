#!/usr/bin/env bash
# Measures the quick picker in the running application, on the display it is given (run it inside
# scripts/desktop-session.sh): a history of 9 items is made through the clipboard, the newest a
# tab-separated table; then --probes times the picker shortcut is pressed with xdotool and Escape
# closes the panel again. Printed as a Markdown table:
#   - from the shortcut's action starting to the panel's first paint (the application's
#     "Picker on screen" log line; the press reaches the application through the X server first,
#     which the figure leaves out);
#   - the first conversion (of the highlighted item) landing, from the controller's
#     "Conversion for item(0)" log line, counted from the same start;
#   - resident memory before the first opening, after it, and after the last: RSS (VmRSS), and
#     PSS beside it (smaps_rollup), which shares each library's pages out between the processes
#     that map them.
#
#   scripts/desktop-session.sh bench/picker-measure.sh [--probes N]
#
# Uses $BRIMLA_BUILD (default build/): src/brimla-clipboard.
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_BUILD:-$root/build}"
app="$build/src/brimla-clipboard"
probes=20

measure=picker
# shellcheck source=scripts/lib/processes.sh
source "$root/scripts/lib/processes.sh"
# shellcheck source=bench/lib/app-run.sh
source "$root/bench/lib/app-run.sh"

while (($#)); do
  case "$1" in
  --probes) probes="$2" && shift 2 ;;
  *) echo "usage: $0 [--probes N]" >&2 && exit 2 ;;
  esac
done
[ -n "${DISPLAY:-}" ] || { echo "picker-measure: no DISPLAY; run it in scripts/desktop-session.sh" >&2 && exit 1; }

start_app_in_private_home
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# "RSS (PSS)" in MiB with one decimal.
memory() {
  awk '/^Rss:/ { rss = $2 } /^Pss:/ { pss = $2 } END { printf "%.1f MiB (%.1f MiB)", rss / 1024, pss / 1024 }' \
    "/proc/$pid/smaps_rollup"
}

wait_for "Started; history store" 1
for i in 1 2 3 4 5 6 7 8; do
  printf 'Item number %d of the history, copied by the measurement\n' "$i" | xclip -selection clipboard
  sleep 0.6
done
printf 'name\tage\tcity\nAnn\t31\tOslo\nBo\t42\tBergen\n' | xclip -selection clipboard
sleep 1.2 # the next 0.5 s poll records it

memory_before=$(memory)
shown=() landed=()
for ((probe = 1; probe <= probes; probe++)); do
  xdotool key ctrl+alt+v
  wait_for "Picker on screen" "$probe"
  wait_for "Conversion for item(0)" "$probe"
  shown+=("$(grep "Picker on screen" "$log" | tail -1 | sed -E 's/.*screen ([0-9.]+) ms.*/\1/')")
  landed+=("$(grep "Conversion for item(0)" "$log" | tail -1 | sed -E 's/.* in ([0-9]+) ms.*/\1/')")
  ((probe == 1)) && memory_first=$(memory)
  xdotool key Escape
  sleep 0.3
done
memory_last=$(memory)

echo "| picker, 9 items ($probes openings) | median | first |"
echo "|---|---|---|"
echo "| action to the panel's first paint | $(printf '%s\n' "${shown[@]}" | median) ms | ${shown[0]} ms |"
echo "| conversion of the highlighted item | $(printf '%s\n' "${landed[@]}" | median) ms | ${landed[0]} ms |"
echo "| resident memory before the first opening, RSS (PSS) | $memory_before | |"
echo "| resident memory after the first opening, RSS (PSS) | $memory_first | |"
echo "| resident memory after the last opening, RSS (PSS) | $memory_last | |"

#!/usr/bin/env bash
# Measures text capture in the running application, on the display it is given (run it inside
# scripts/desktop-session.sh): another program (tests' text-window) shows three sentences, English
# and Norwegian; then --probes times the OCR shortcut is pressed with xdotool and a 500 x 120
# rectangle over the text is dragged on the overlay. Printed as a Markdown table:
#   - from the end of the drag to the text on the clipboard, as the application counts it (its
#     "Capture finished" log line: from the overlay's mouse release to the clipboard written);
#   - the same seen from outside: from xdotool's button release until `xclip -o` reads the text
#     (polled, so it includes an xclip start of a few milliseconds);
#   - the recognition itself on the worker thread (upscale and recogniser), in wall-clock time and
#     in the thread's processor time, which does not depend on what else the machine runs;
#   - resident memory (VmRSS) before the first capture and after the last.
# The first capture is listed on its own: its model loads while the user selects (here the drag
# starts 0.3 s after the overlay is up, quicker than a hand, so it may still be loading).
#
#   scripts/desktop-session.sh bench/capture-measure.sh [--probes N]
#
# Uses $BRIMLA_BUILD (default build/): src/brimla-clipboard and tests/text-window.
set -euo pipefail
export LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_BUILD:-$root/build}"
app="$build/src/brimla-clipboard"
probes=10

measure=capture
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
[ -n "${DISPLAY:-}" ] || { echo "capture-measure: no DISPLAY; run it in scripts/desktop-session.sh" >&2 && exit 1; }

start_app_in_private_home
"$build/tests/text-window" --at 100,120 --pixel-size 16 \
  "The quick brown fox jumps over the lazy dog." \
  "Blåbærsyltetøy på ærlige skiver, sa Øystein." \
  "Pack my box with five dozen liquor jugs." >"$work/text-window.out" &
text_pid=$!
trap 'kill "$pid" "$text_pid" 2>/dev/null || true; wait "$pid" "$text_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# Until the application shows a window as large as the screen: the overlay.
overlay_shown() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xdotool getwindowgeometry "$id" | grep -q "Geometry: $screen_size" && return 0
  done
  return 1
}
wait_for_overlay() { wait_until 10 overlay_shown || { echo "capture-measure: no overlay" >&2 && exit 1; }; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

wait_for "Started; history store" 1 20
screen_size="$(xdpyinfo | awk '/dimensions:/ { print $2 }')"
tries=0
until read -r _ x y _ _ <"$work/text-window.out" 2>/dev/null && [ -n "${x:-}" ]; do
  ((++tries > 500)) && { echo "capture-measure: the text window did not come" >&2 && exit 1; }
  sleep 0.02
done
left=$((x - 10)) top=$((y - 10)) right=$((x - 10 + 500)) bottom=$((y - 10 + 120))

rss_before=$(rss_kib)
inside=() outside=() recognition=() processor=()
for ((probe = 1; probe <= probes; probe++)); do
  printf 'probe %d' "$probe" | xclip -selection clipboard
  sleep 0.2
  xdotool key ctrl+alt+o
  wait_for_overlay
  sleep 0.3
  xdotool mousemove "$left" "$top" mousedown 1 mousemove $(((left + right) / 2)) $(((top + bottom) / 2)) mousemove "$right" "$bottom"
  released=$(now_ms)
  xdotool mouseup 1
  until xclip -o -selection clipboard 2>/dev/null | grep -q "lazy dog"; do
    (($(now_ms) - released > 20000)) && { echo "capture-measure: nothing read" >&2 && cat "$log" >&2 && exit 1; }
    sleep 0.005
  done
  outside+=($(($(now_ms) - released)))
  wait_for "Capture finished" "$probe" 20
  line="$(grep "Capture finished" "$log" | tail -1)"
  inside+=("$(sed -E 's/.*finished ([0-9.]+) ms.*/\1/' <<<"$line")")
  recognition+=("$(sed -E 's/.*recognition ([0-9.]+) ms.*/\1/' <<<"$line")")
  processor+=("$(sed -E 's/.* ([0-9.]+) ms of processor time.*/\1/' <<<"$line")")
  sleep 2 # the HUD's message goes
done
rss_after=$(rss_kib)
engine="$(grep -m1 "OCR engine:" "$log" | sed -E 's/.*OCR engine: //')"

echo "| capture of 500 x 120 ($probes captures, engine $engine) | median of the later ones | first |"
echo "|---|---|---|"
echo "| end of the drag to the text on the clipboard (application's count) | $(printf '%s\n' "${inside[@]:1}" | median) ms | ${inside[0]} ms |"
echo "| the same from outside (xdotool release to xclip reading it) | $(printf '%s\n' "${outside[@]:1}" | median) ms | ${outside[0]} ms |"
echo "| recognition on the worker thread, wall-clock | $(printf '%s\n' "${recognition[@]:1}" | median) ms | ${recognition[0]} ms |"
echo "| recognition on the worker thread, processor time | $(printf '%s\n' "${processor[@]:1}" | median) ms | ${processor[0]} ms |"
echo "| load average at the end (2 cores) | $(cut -d' ' -f1 /proc/loadavg) | |"
echo "| resident memory before the first capture | $((rss_before / 1024)) MiB | |"
echo "| resident memory after the last capture | $((rss_after / 1024)) MiB | |"

#!/usr/bin/env bash
# Installs what is needed, builds the desktop application and the command-line tool, and runs the
# application:
#
#   scripts/run.sh [-- APP-ARGS...]
#       on the current X display (an X11 session, or XWayland under Wayland);
#   scripts/run.sh --demo [--demo-seconds N] [-- APP-ARGS...]
#       in a private virtual desktop (scripts/desktop-session.sh) with its own empty history and
#       settings; a few sample items (a note, a link, a table, rich text, a picture) are copied
#       through the clipboard, the history window is opened, a screenshot of that desktop goes to
#       build/demo.png, and the application runs until Ctrl+C, or for N seconds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BRIMLA_BUILD:-$root/build}"
app="$build/src/brimla-clipboard"
readonly screenshot_after=9

usage() {
  echo "usage: $0 [--demo [--demo-seconds N]] [-- APP-ARGS...]" >&2
  exit 2
}

# shellcheck source=lib/processes.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/processes.sh"

# A short pause; Ctrl+C ends it early, which must not end the script (set -e).
nap() { sleep 0.2 || true; }

# Copies one sample of each kind through the clipboard, as applications would, a poll apart so
# that each becomes an item; the application was started just before.
copy_samples() {
  local app_pid="$1" owner="$build/tests/clipboard-owner" picture
  sleep 1.5
  picture="$demo_home/sunset.png"
  convert -size 240x150 gradient:'#F39C12'-'#8E44AD' "$picture"
  local samples=(
    "xclip -selection clipboard -t image/png -i $picture"
    "printf 'https://example.com/release-notes' | xclip -selection clipboard"
    "printf 'Name\tTeam\tStarted\nAda\tCore\t2021\nAlan\tDesktop\t2023\n' | xclip -selection clipboard"
    "printf 'Meeting notes: ship the history window on Friday, then the settings.' | xclip -selection clipboard"
  )
  for sample in "${samples[@]}"; do
    exited "$app_pid" && return
    bash -c "$sample"
    sleep 0.7
  done
  # Rich text needs a plain and an HTML flavour at once, which one xclip cannot offer.
  if [ -x "$owner" ]; then
    "$owner" --text "Quarterly report: revenue up 12 %" \
      --data "text/html=<p><b>Quarterly report</b>: revenue up <i>12 %</i></p>" >/dev/null 2>&1 &
    sleep 0.8
  fi
}

# Inside the private desktop: runs the application with a private home, takes the screenshot and
# stops the application at the end. Polls instead of blocking in `wait`, which a trap may
# interrupt just as the child ends (see desktop-session.sh).
run_demo_inside() {
  local seconds="$1" app_pid status stop_at shot=0
  shift
  demo_home="$(mktemp -d "${TMPDIR:-/tmp}/brimla-demo.XXXXXX")"
  trap 'rm -rf "$demo_home"' EXIT
  export HOME="$demo_home" XDG_CONFIG_HOME="$demo_home/config" XDG_DATA_HOME="$demo_home/data" \
    XDG_CACHE_HOME="$demo_home/cache"
  # A background job would ignore Ctrl+C: give the application the default back.
  env --default-signal=INT,QUIT "$app" "$@" &
  app_pid=$!
  trap 'kill -TERM "$app_pid" 2>/dev/null || true' INT TERM HUP

  stop_at=$((SECONDS + screenshot_after))
  copy_samples "$app_pid"
  "$app" --history >/dev/null 2>&1 || echo "run.sh: the history window could not be opened" >&2
  sleep 1
  while ((SECONDS < stop_at)) && ! exited "$app_pid"; do nap; done
  if ! exited "$app_pid"; then
    import -window root "$build/demo.png" || echo "run.sh: the screenshot failed" >&2
    shot=1
    echo "run.sh: screenshot of the demo desktop in $build/demo.png" >&2
    if [ -n "$seconds" ]; then
      stop_at=$((SECONDS + seconds - screenshot_after))
      while ((SECONDS < stop_at)) && ! exited "$app_pid"; do nap; done
      kill -TERM "$app_pid" 2>/dev/null || true
    else
      echo "run.sh: brimla-clipboard runs on the private desktop $DISPLAY; Ctrl+C ends the demo" >&2
    fi
  fi
  while ! exited "$app_pid"; do nap; done
  status=0
  wait "$app_pid" || status=$?
  if ((!shot)); then
    echo "run.sh: brimla-clipboard ended (status $status) before the screenshot" >&2
  elif [ -n "$seconds" ] && ((status == 0 || status == 143)); then
    status=0 # stopped at the end of --demo-seconds
  else
    echo "run.sh: brimla-clipboard ended with status $status" >&2
  fi
  return "$status"
}

if [ "${1:-}" = "__demo-inside" ]; then
  shift
  seconds="$1"
  shift
  run_demo_inside "$seconds" "$@"
  exit
fi

demo=0
demo_seconds=""
app_args=()
while (($#)); do
  case "$1" in
  --demo) demo=1 ;;
  --demo-seconds)
    [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || usage
    demo=1
    demo_seconds="$2"
    shift
    ;;
  --)
    shift
    app_args=("$@")
    break
    ;;
  *) usage ;;
  esac
  shift
done
if [ -n "$demo_seconds" ] && ((demo_seconds < screenshot_after)); then
  echo "run.sh: --demo-seconds must be at least $screenshot_after (the screenshot is taken then)" >&2
  exit 2
fi

# Said before a long first build, not after it.
if ((!demo)) && [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<EOF
run.sh: brimla-clipboard is an X11 desktop application and DISPLAY is not set.
  - Run this from a terminal inside your desktop session (X11, or Wayland with XWayland),
    or log in with X forwarding (ssh -X) so that DISPLAY is set.
  - Or try it in a private virtual desktop, with a screenshot in build/demo.png:
        scripts/run.sh --demo
EOF
  exit 1
fi

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target brimla-clipboard brimla
# The demo's rich-text sample is copied by the test suite's clipboard owner.
((demo)) && cmake --build "$build" --target clipboard-owner

if ((demo)); then
  exec "$root/scripts/desktop-session.sh" bash "$root/scripts/run.sh" __demo-inside "$demo_seconds" \
    "${app_args[@]}"
fi
exec "$app" "${app_args[@]}"

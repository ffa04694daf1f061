#!/usr/bin/env bash
# Runs a command inside a private X desktop session and returns its exit status:
#
#   scripts/desktop-session.sh [--no-tray] COMMAND [ARGS...]
#
# The session, all inside one private D-Bus session bus (dbus-run-session):
#   - Xvfb, 1280x1024x24, on a display number it picks itself (-displayfd): other X servers may be
#     running on the same machine, so no number is hard-coded;
#   - openbox, for _NET_ACTIVE_WINDOW and real focus changes;
#   - gnome-keyring's Secret Service, unlocked with a throw-away password (a locked keyring would
#     open a password prompt on the display and hang the caller);
#   - trayer, an XEmbed system tray, so tray icons can be shown and clicked; --no-tray leaves it
#     out (a desktop without a tray, as GNOME's default, or one whose tray comes later).
#
# COMMAND gets DISPLAY, DBUS_SESSION_BUS_ADDRESS, the session's XDG_RUNTIME_DIR and
# QT_QPA_PLATFORM=xcb. It keeps the caller's HOME and XDG_CONFIG_HOME/XDG_DATA_HOME/XDG_CACHE_HOME:
# test programs set up their own private home, and builds run inside the session keep their
# caches. A program that must not see the caller's settings or history gets its own folders from
# whoever starts it (scripts/run.sh --demo, bench/desktop-measure.sh). The daemons get a fresh HOME
# and XDG folders in the session's temporary folder, so the keyring never touches the caller's.
#
# Every daemon writes to a log file in the session folder, never to the caller's output (a daemon
# holding CI's stdout would keep its pipe open); the logs go to stderr if the session does not
# come up, and the status is then 125. Each daemon is stopped by the pid started (openbox before
# Xvfb), also on error, Ctrl+C or SIGTERM.
#
# Environment: BRIMLA_SESSION_TIMEOUT (seconds each daemon may take to come up, default 20),
# BRIMLA_SESSION_KEEP=1 (keep the session folder with its logs).
set -uo pipefail

readonly start_failed=125
timeout="${BRIMLA_SESSION_TIMEOUT:-20}"

usage() {
  echo "usage: $0 [--no-tray] COMMAND [ARGS...]" >&2
  exit 2
}

# shellcheck source=lib/processes.sh
source "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/lib/processes.sh"

# wait_for_exit PID: waits for the child PID and returns its status. Polls rather than blocking in
# `wait`: bash 5.2 can lose a child's exit when a trap interrupts `wait` just as the child ends,
# and then waits forever; here `wait` only collects the status of a child already ended.
wait_for_exit() {
  while ! exited "$1"; do
    sleep 0.1
  done
  wait "$1"
}

# ---------------------------------------------------------------------------------------------
# Outside the bus: make the session folder, start dbus-run-session with this script inside it.
# ---------------------------------------------------------------------------------------------
if [ "${1:-}" != "__inside-bus" ]; then
  with_tray=1
  if [ "${1:-}" = --no-tray ]; then
    with_tray=0
    shift
  fi
  [ $# -ge 1 ] || usage
  for program in dbus-run-session dbus-send Xvfb openbox gnome-keyring-daemon trayer xprop xwininfo; do
    if ! command -v "$program" >/dev/null; then
      echo "desktop-session: $program is missing; scripts/install-deps.sh installs it" >&2
      exit "$start_failed"
    fi
  done
  self="$(readlink -f "$0")"
  session_dir="$(mktemp -d "${TMPDIR:-/tmp}/brimla-session.XXXXXX")" || exit "$start_failed"

  # SIGTERM reaches only this process: pass it on to the session, which stops COMMAND and the
  # daemons. Ctrl+C reaches the whole foreground process group, the session included.
  forward_term() {
    local inner
    inner="$(cat "$session_dir/inner.pid" 2>/dev/null)" && kill -TERM "$inner" 2>/dev/null
  }
  trap forward_term TERM HUP
  trap : INT

  # dbus-daemon writes to the log, not the caller's output; the session gets the caller's stdout
  # and stderr as fds 3 and 4, and stdin explicitly (a background job's default is /dev/null).
  # As a background job dbus-run-session ignores Ctrl+C and so outlives the session's clean-up;
  # env restores SIGINT for the session itself.
  if { : 6<&0; } 2>/dev/null; then exec 5<&0; else exec 5</dev/null; fi # CI may close stdin
  dbus-run-session -- env --default-signal=INT,QUIT bash "$self" __inside-bus "$session_dir" "$with_tray" "$@" \
    0<&5 5<&- 3>&1 4>&2 >"$session_dir/dbus.log" 2>&1 &
  bus_pid=$!
  exec 5<&-
  wait_for_exit "$bus_pid"
  status=$?

  # The session reports its own failures; this is for a bus that never ran it.
  if [ ! -e "$session_dir/inner.pid" ] && [ "$status" -ne 0 ]; then
    echo "desktop-session: dbus-run-session ended with status $status; its log:" >&2
    sed 's/^/  /' "$session_dir/dbus.log" >&2
  fi
  if [ -n "${BRIMLA_SESSION_KEEP:-}" ]; then
    echo "desktop-session: kept $session_dir" >&2
  else
    rm -rf "$session_dir"
  fi
  exit "$status"
fi

# ---------------------------------------------------------------------------------------------
# Inside the bus: start the daemons, run COMMAND, stop the daemons.
# ---------------------------------------------------------------------------------------------
session_dir="$2"
with_tray="$3"
shift 3
exec 1>&3 2>&4 3>&- 4>&-
echo $$ >"$session_dir/inner.pid"

daemon_home="$session_dir/home"
mkdir -p "$daemon_home"/{config,data,cache,state} "$session_dir/runtime"
chmod 0700 "$session_dir/runtime"
export XDG_RUNTIME_DIR="$session_dir/runtime"
# Nothing of a desktop the caller may be logged in to may leak into the session.
unset WAYLAND_DISPLAY SESSION_MANAGER XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_KEYRING_CONTROL \
  XAUTHORITY
export XDG_SESSION_TYPE=x11 QT_QPA_PLATFORM=xcb
daemon_env=(env HOME="$daemon_home" XDG_CONFIG_HOME="$daemon_home/config"
  XDG_DATA_HOME="$daemon_home/data" XDG_CACHE_HOME="$daemon_home/cache"
  XDG_STATE_HOME="$daemon_home/state")

daemon_names=()
daemon_pids=()
command_pid=""

# Stops the daemons, newest first (the tray and the window manager before the X server), each by
# its pid; one that ignores SIGTERM for 5 s is killed.
stop_daemons() {
  local i pid tries
  for ((i = ${#daemon_pids[@]} - 1; i >= 0; i--)); do
    pid="${daemon_pids[i]}"
    kill -TERM "$pid" 2>/dev/null
    for ((tries = 100; tries > 0; tries--)); do
      exited "$pid" && break
      sleep 0.05
    done
    ((tries > 0)) || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  daemon_pids=()
}

print_logs() {
  local log
  for log in "$session_dir"/*.log; do
    [ "$(basename "$log")" = dbus.log ] && continue
    echo "--- ${log##*/}" >&2
    sed 's/^/  /' "$log" >&2
  done
}

fail() {
  echo "desktop-session: $*" >&2
  print_logs
  exit "$start_failed"
}

on_signal() {
  local signal="$1"
  if [ -n "$command_pid" ]; then
    # COMMAND decides how to end; its status is the session's.
    kill -s "$signal" "$command_pid" 2>/dev/null
  else
    echo "desktop-session: interrupted while starting" >&2
    exit $((128 + $(kill -l "$signal")))
  fi
}

trap stop_daemons EXIT
trap 'on_signal INT' INT
trap 'on_signal TERM' TERM
trap 'on_signal HUP' HUP

# start_daemon NAME COMMAND...: runs COMMAND in the background with the daemons' home, its output
# in NAME.log, in a session of its own: Ctrl+C in the caller's terminal must not stop the X server
# before the clients that use it.
start_daemon() {
  local name="$1"
  shift
  "${daemon_env[@]}" setsid "$@" </dev/null >"$session_dir/$name.log" 2>&1 &
  daemon_names+=("$name")
  daemon_pids+=("$!")
}

# wait_until NAME CHECK...: polls CHECK until it succeeds; fails if the newest daemon, NAME, exits
# or the time runs out.
wait_until() {
  local name="$1" pid="${daemon_pids[-1]}" tries
  shift
  for ((tries = timeout * 20; tries > 0; tries--)); do
    "$@" >/dev/null 2>&1 && return 0
    exited "$pid" && fail "$name exited while starting"
    sleep 0.05
  done
  fail "$name did not come up within ${timeout} s"
}

# X server: -displayfd writes the display number once it accepts connections.
display_file="$session_dir/display"
: >"$display_file"
start_daemon xvfb Xvfb -displayfd 6 -screen 0 1280x1024x24 -nolisten tcp 6>"$display_file"
wait_until Xvfb grep -q '^[0-9][0-9]*$' "$display_file"
export DISPLAY=":$(cat "$display_file")"

start_daemon openbox openbox --sm-disable
wait_until openbox bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

# The keyring reads its password on stdin; --unlock creates the login keyring unlocked.
"${daemon_env[@]}" setsid gnome-keyring-daemon --foreground --unlock --components=secrets \
  < <(printf '%s' "brimla-session") >"$session_dir/gnome-keyring.log" 2>&1 &
daemon_names+=(gnome-keyring)
daemon_pids+=("$!")
wait_until gnome-keyring bash -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus \
  /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets |
  grep -q "boolean true"'

# trayer takes the tray selection before it maps its panel, so a mapped panel means tray icons
# can dock.
tray_panel_mapped() {
  local id
  id="$(xwininfo -root -tree | awk '/\("panel" "trayer"\)/ { print $1; exit }')"
  [ -n "$id" ] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'
}
if ((with_tray)); then
  start_daemon trayer trayer --edge top --align right --widthtype pixel --width 200 --height 24
  wait_until trayer tray_panel_mapped
fi

# COMMAND runs in the background so that signals reach this script while it runs; as a
# background job it would ignore SIGINT and read /dev/null, so both are put back.
: >"$session_dir/started"
env --default-signal=INT,QUIT "$@" <&0 &
command_pid=$!
wait_for_exit "$command_pid"
exit "$?"

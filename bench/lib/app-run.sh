# Shell helpers for the measuring scripts that run the application on a desktop session; sourced,
# not run. The sourcing script sets `measure` (its name, for messages) and `app` (the program).
# shellcheck shell=bash disable=SC2154  # measure and app come from the sourcing script

# shellcheck source=bench/lib/measure.sh
source "$(dirname "${BASH_SOURCE[0]}")/measure.sh"

# start_app_in_private_home: the application in a home of its own under a new $work folder, its log
# in $log and its process in $pid.
start_app_in_private_home() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/brimla-$measure.XXXXXX")"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME"
  log="$work/app.log"
  BRIMLA_LOG_STDERR=1 "$app" 2>"$log" &
  pid=$!
}

# log_holds PATTERN COUNT: whether the log holds COUNT lines matching PATTERN; the script ends,
# showing the log, when the application has ended.
log_holds() {
  (($(grep -c -- "$1" "$log" || true) >= $2)) && return 0
  exited "$pid" && { echo "$measure-measure: the application ended" >&2 && cat "$log" >&2 && exit 1; }
  return 1
}

# wait_for PATTERN COUNT [SECONDS]: until the log holds COUNT lines matching PATTERN (10 s at most
# unless told); the script ends, showing the log, if the application ends first or the time runs out.
wait_for() {
  wait_until "${3:-10}" log_holds "$1" "$2" ||
    { echo "$measure-measure: no \"$1\" in the log" >&2 && cat "$log" >&2 && exit 1; }
}

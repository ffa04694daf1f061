# The two helpers every measuring script shares; sourced, not run.
# shellcheck shell=bash

# median: the median of the numbers on standard input, one a line (the mean of the middle two when
# their count is even).
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# wait_until SECONDS COMMAND [ARGUMENT...]: runs COMMAND every 20 ms until it succeeds; fails when
# SECONDS (a whole number) pass first. COMMAND may end the script itself, for a failure that no
# waiting mends (the program it waits for has ended).
wait_until() {
  local tries=$(($1 * 50))
  shift
  until "$@"; do
    ((tries-- > 0)) || return 1
    sleep 0.02
  done
}

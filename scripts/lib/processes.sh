# Shell helpers for the scripts that start and watch child processes; sourced, not run.

# exited PID: true once the child PID is a zombie or gone (the shell may have reaped it already).
exited() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  stat="${stat##*) }"
  [ "${stat%% *}" = Z ]
}

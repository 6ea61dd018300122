# SPDX-License-Identifier: MIT
# Sourced by the wrappers that run a test's command beside a server of their own (run_under_xvfb.sh,
# with_openbox.sh). The command runs in the background with the shell waiting, because a shell runs
# its traps only once a foreground command has ended: a signal must reach the wrapper's cleanup
# while the command still runs. The cleanup calls stop_command first.

command=""

# A process and its descendants, the deepest first: a command's helpers (a session bus, a program it
# started) would outlive it otherwise.
stop_tree() {
  for child in $(ps -o pid= --ppid "$1"); do
    stop_tree "$child"
  done
  kill "$1" 2>/dev/null || true
}

# Stops the running command with every process it started; nothing when none runs.
stop_command() {
  [ -z "$command" ] || stop_tree "$command"
}

# Runs the command and exits with its status. It keeps the standard input through a copy (a
# background job's own would be /dev/null).
run_command() {
  exec 4<&0
  "$@" <&4 4<&- &
  command=$!
  status=0
  wait "$command" || status=$?
  command=""
  exit "$status"
}

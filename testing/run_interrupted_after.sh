#!/bin/sh
# Runs the program as a user would and sends it SIGNAL (INT, as Ctrl+C in a terminal, or TERM)
# DELAY seconds after it has begun to handle that signal (before, the signal ends it as it ends any
# program); exits with the program's exit code (124 when it has not ended 20 s after the signal).
#   run_interrupted_after.sh DELAY SIGNAL PROGRAM ARGS...
. "$(dirname "$0")/wait_for_exit.sh"
delay="$1"
signal="$2"
shift 2
case "$signal" in
  INT) bit=2 ;;        # 1 << (SIGINT - 1)
  TERM) bit=16384 ;;   # 1 << (SIGTERM - 1)
  *) echo "run_interrupted_after.sh: INT or TERM" >&2; exit 2 ;;
esac
# A background job of a script ignores Ctrl+C unless it is given back its default handling.
env --default-signal=INT "$@" &
program=$!
tries=0
while [ "$tries" -lt 1000 ]; do
  # The program itself, not the shell or env that start it, handles the signal.
  if [ "/proc/$program/exe" -ef "$1" ]; then
    caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$program/status" 2>/dev/null)
    [ -n "$caught" ] && [ $((0x$caught & bit)) -ne 0 ] && break
  fi
  sleep 0.01
  tries=$((tries + 1))
done
sleep "$delay"
kill -"$signal" "$program"
wait_for_exit "$program" 200

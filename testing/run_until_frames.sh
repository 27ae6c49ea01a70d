#!/bin/sh
# Runs the program as a user would, lets it reach its frame loop, then interrupts it (Ctrl+C, as
# from a terminal) and exits with the program's own exit code.
#   run_until_frames.sh WATCH COUNT PROGRAM ARGS...
# WATCH is the program's log file, or a folder of log files; the interrupt is sent once COUNT files
# there say that the frame loop was entered (after 30 s at the latest).
watch="$1"
count="$2"
shift 2
# A background job of a script ignores Ctrl+C unless it is given back its default handling.
env --default-signal=INT "$@" &
pid=$!
tries=0
while [ "$tries" -lt 300 ]; do
  found=$(grep -rls "Main game thread: entering the frame loop" "$watch" 2>/dev/null | wc -l)
  [ "$found" -ge "$count" ] && break
  sleep 0.1
  tries=$((tries + 1))
done
kill -INT "$pid"
wait "$pid"

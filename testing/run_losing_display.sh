#!/bin/sh
# Runs the program under a virtual X server of its own until its frame loop, then takes the display
# away and exits with the program's exit code (124 when it has not ended 30 s later).
#   run_losing_display.sh MODE TOOL LOG PROGRAM ARGS...
# MODE: server ends the X server; client has the server drop the program's connection; window
# destroys the program's window. TOOL is take_x_window; LOG the program's log file.
. "$(dirname "$0")/wait_for_exit.sh"
mode="$1"
tool="$2"
log="$3"
shift 3
display_file="$(mktemp)"
Xvfb -displayfd 3 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
server=$!
tries=0
while [ ! -s "$display_file" ] && [ "$tries" -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
DISPLAY=":$(cat "$display_file")"
rm -f "$display_file"
export DISPLAY
SDL_VIDEODRIVER=x11 "$@" &
program=$!
tries=0
while [ "$tries" -lt 300 ]; do
  grep -qs "Main game thread: entering the frame loop" "$log" && break
  sleep 0.1
  tries=$((tries + 1))
done
sleep 0.3  # some frames drawn
case "$mode" in
  server) kill "$server" ;;
  client) "$tool" kill "quorlan [" ;;
  window) "$tool" destroy "quorlan [" ;;
esac
wait_for_exit "$program" 300
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"

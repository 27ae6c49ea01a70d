# For the test scripts, sourced: wait_for_exit PID TENTHS waits for the background job PID to end,
# at most TENTHS tenths of a second, and returns its exit code; one that has not ended by then is
# killed and 124 returned.
wait_for_exit() {
  tries=0
  while kill -0 "$1" 2>/dev/null && [ "$tries" -lt "$2" ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if kill -0 "$1" 2>/dev/null; then
    kill -KILL "$1"
    wait "$1"
    return 124
  fi
  wait "$1"
}

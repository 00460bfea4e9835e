#!/usr/bin/env bash
# Holds 300 idle connections to the program (police mode, near-free engine) while the load runs:
# prints the throughput without and with them, and the program's resident memory (VmRSS) before
# they are opened, while they are held (before and after the load) and after they are closed.
#
#   bench/idle.sh               (BUILD=... to use another build folder; IDLE, ROUNDS, REQUESTS, PACE_US)
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"

IDLE=${IDLE:-300}
ROUNDS=${ROUNDS:-3}
REQUESTS=${REQUESTS:-500}  # per client, 16 clients
PACE_US=${PACE_US:-5000}   # between two idle connects: the backlog holds 15

build_bench
REPLY=$("$BENCH/reference_server" --print-reply)
make_program_folder
IDLE_PID=
trap '[ -n "$IDLE_PID" ] && kill "$IDLE_PID" 2>/dev/null; stop_program; rm -rf "$FOLDER"' EXIT
start_program
echo "machine: $(nproc) cores, load average at start $(machine_load)"

# Waits (at most 30 s) until the program's thread count has stayed the same for a second.
wait_threads_settled() {
  local last=-1 same=0 tries=0 now
  while [ "$same" -lt 5 ] && [ "$tries" -lt 150 ]; do
    now=$(threads_of "$PROGRAM_PID")
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last=$now; fi
    tries=$((tries + 1))
    sleep 0.2
  done
}

# One cycle: the load without idle connections, with IDLE of them held, and without them again
# after they closed; the figure without them is the mean of the two, so that a machine whose load
# drifts does not tilt the ratio.
run_load "$PORT" 16 50 >/dev/null  # warm up
rss_before=$(rss_of "$PROGRAM_PID")
threads_before=$(threads_of "$PROGRAM_PID")
rss_peak=$rss_before
declare -a ratios
unanswered=0
for round in $(seq 1 "$ROUNDS"); do
  without_a=$(run_load "$PORT" 16 "$REQUESTS")
  "$BENCH/idle_clients" --port "$PORT" --count "$IDLE" --pace-us "$PACE_US" >"$FOLDER/idle.txt" &
  IDLE_PID=$!
  until grep -q held "$FOLDER/idle.txt" 2>/dev/null; do
    kill -0 "$IDLE_PID" 2>/dev/null || { echo "idle_clients failed" >&2; exit 1; }
    sleep 0.1
  done
  # Connections are taken in turn: once a later one is answered, every idle one has been taken.
  run_load "$PORT" 1 1 >/dev/null
  rss_held=$(rss_of "$PROGRAM_PID")
  held=$(run_load "$PORT" 16 "$REQUESTS")
  rss_held_load=$(rss_of "$PROGRAM_PID")
  kill "$IDLE_PID"
  wait "$IDLE_PID" 2>/dev/null || true
  IDLE_PID=
  wait_threads_settled
  without_b=$(run_load "$PORT" 16 "$REQUESTS")
  for out in "$without_a" "$held" "$without_b"; do unanswered=$((unanswered + $(unanswered_of "$out"))); done
  for r in "$rss_held" "$rss_held_load"; do [ "$r" -gt "$rss_peak" ] && rss_peak=$r; done
  ratios+=("$(awk -v a="$(rate_of "$without_a")" -v h="$(rate_of "$held")" -v b="$(rate_of "$without_b")" \
    'BEGIN {printf "%.2f", h / ((a + b) / 2)}')")
  printf 'round %d: %s idle connections: without %.0f, with %.0f, without %.0f requests/s; ratio %s; VmRSS held %.1f MB, under load %.1f MB\n' \
    "$round" "$(cat "$FOLDER/idle.txt")" "$(rate_of "$without_a")" "$(rate_of "$held")" "$(rate_of "$without_b")" \
    "${ratios[-1]}" "$(awk -v k="$rss_held" 'BEGIN {print k / 1024}')" "$(awk -v k="$rss_held_load" 'BEGIN {print k / 1024}')"
done
wait_threads_settled
rss_after=$(rss_of "$PROGRAM_PID")
threads_after=$(threads_of "$PROGRAM_PID")

echo "median throughput ratio with $IDLE idle connections held: $(median "${ratios[@]}") (target >= 0.8); unanswered $unanswered"
awk -v r0="$rss_before" -v rp="$rss_peak" -v r3="$rss_after" 'BEGIN {
  printf "VmRSS: before %.1f MB, highest while held %.1f MB (growth %.1f MB, target < 16), after closing %.1f MB (%+.1f MB, target within 16)\n", r0 / 1024, rp / 1024, (rp - r0) / 1024, r3 / 1024, (r3 - r0) / 1024
}'
echo "program threads: $threads_before before, $threads_after after (threads kept waiting for connections)"
echo "machine: load average at end $(machine_load)"

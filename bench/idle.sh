#!/usr/bin/env bash
# Holds 300 idle connections to the program (police mode, near-free engine) while the load runs:
# prints the throughput without and with them, and the program's resident memory (VmRSS) before
# they are opened, while they are held (before and after the load) and after they are closed.
#
#   bench/idle.sh               (BUILD=... to use another build folder; IDLE, REQUESTS, PACE_US)
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"

IDLE=${IDLE:-300}
REQUESTS=${REQUESTS:-500}  # per client, 16 clients
PACE_US=${PACE_US:-5000}   # between two idle connects: the backlog holds 15

build_bench
REPLY=$("$BENCH/reference_server" --print-reply)
make_program_folder
IDLE_PID=
trap '[ -n "$IDLE_PID" ] && kill "$IDLE_PID" 2>/dev/null; stop_program; rm -rf "$FOLDER"' EXIT
start_program
echo "machine: $(nproc) cores, load average at start $(machine_load)"

# Waits (at most 30 s) until the program runs at least the given number of threads.
wait_threads_at_least() {
  local tries=0
  until [ "$(threads_of "$PROGRAM_PID")" -ge "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 300 ] && { echo "the program runs $(threads_of "$PROGRAM_PID") threads, not $1" >&2; return 1; }
    sleep 0.1
  done
}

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

run_load "$PORT" 16 50 >/dev/null  # warm up
base=$(run_load "$PORT" 16 "$REQUESTS")
threads_before=$(threads_of "$PROGRAM_PID")
rss_before=$(rss_of "$PROGRAM_PID")

"$BENCH/idle_clients" --port "$PORT" --count "$IDLE" --pace-us "$PACE_US" >"$FOLDER/idle.txt" &
IDLE_PID=$!
until grep -q held "$FOLDER/idle.txt" 2>/dev/null; do
  kill -0 "$IDLE_PID" 2>/dev/null || { echo "idle_clients failed" >&2; exit 1; }
  sleep 0.1
done
wait_threads_at_least "$IDLE"  # every idle connection is being served
rss_held=$(rss_of "$PROGRAM_PID")
held=$(run_load "$PORT" 16 "$REQUESTS")
rss_held_load=$(rss_of "$PROGRAM_PID")

kill "$IDLE_PID"
wait "$IDLE_PID" 2>/dev/null || true
IDLE_PID=
wait_threads_settled
threads_after=$(threads_of "$PROGRAM_PID")
rss_after=$(rss_of "$PROGRAM_PID")

echo "$(cat "$FOLDER/idle.txt") idle connections; program threads $threads_before before, $threads_after after"
awk -v b="$(rate_of "$base")" -v h="$(rate_of "$held")" -v ub="$(unanswered_of "$base")" -v uh="$(unanswered_of "$held")" \
    -v r0="$rss_before" -v r1="$rss_held" -v r2="$rss_held_load" -v r3="$rss_after" -v n="$IDLE" 'BEGIN {
  printf "16 clients: %.0f requests/s without idle connections, %.0f with %d held: ratio %.2f (target >= 0.8); unanswered %d\n", b, h, n, h / b, ub + uh
  printf "VmRSS: before %.1f MB, held %.1f MB, held after the load %.1f MB, after closing %.1f MB\n", r0 / 1024, r1 / 1024, r2 / 1024, r3 / 1024
  peak = r1 > r2 ? r1 : r2
  printf "  growth while held %.1f MB (target < 16), after closing %+.1f MB against before (target within 16)\n", (peak - r0) / 1024, (r3 - r0) / 1024
}'
echo "machine: load average at end $(machine_load)"

#!/usr/bin/env bash
# 10,000 idle connections to the police port (near-free engine), for one or more builds, one after
# the other in one run: the time to open them all, VmRSS before, while held and after they close,
# one request's time while they are held; then requests/s at 16 clients through the TCP port and
# through the web door (POST /request), medians of ROUNDS rounds.
#
#   bench/many-idle.sh [BUILD_FOLDER...]    (default: build/release; COUNT, PACE_US, GIVE_UP_S, ROUNDS, REQUESTS)
#
# A build folder other than this tree's must already be configured (with -DZRD_BUILD_BENCH=ON);
# the clients (idle_clients, load_client) always come from this tree's release build.
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"

COUNT=${COUNT:-10000}
GIVE_UP_S=${GIVE_UP_S:-120}   # stop opening after this; the figure says how many were open
# Between two connects: the backlog holds 15, and a connect that finds it full waits a second for
# its SYN to be sent again; on a loaded machine the port's thread may not run for a millisecond.
PACE_US=${PACE_US:-500}
ROUNDS=${ROUNDS:-3}
REQUESTS=${REQUESTS:-500}     # per client, 16 clients

# Both the program and the idle clients need a descriptor per connection and some to spare.
ulimit -n "$(ulimit -Hn)"
[ "$(ulimit -n)" -gt $((COUNT + 100)) ] || { echo "the descriptor limit $(ulimit -n) is too low for $COUNT" >&2; exit 1; }

build_bench
TOOLS=$BENCH
REPLY=$("$TOOLS/reference_server" --print-reply)

IDLE_PID=
cleanup() {
  [ -n "$IDLE_PID" ] && kill "$IDLE_PID" 2>/dev/null
  stop_program
  [ -n "${FOLDER:-}" ] && rm -rf "$FOLDER"
  return 0
}
trap cleanup EXIT

load() {  # door port clients requests
  "$TOOLS/load_client" --door "$1" --port "$2" --clients "$3" --requests "$4" --expect-reply "$REPLY"
}

# Waits until the program's VmRSS has not changed for a second (at most 30 s), then prints it.
settled_rss() {
  local last=-1 now same=0 tries=0
  while [ "$same" -lt 5 ] && [ "$tries" -lt 150 ]; do
    now=$(rss_of "$PROGRAM_PID")
    if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last=$now; fi
    tries=$((tries + 1))
    sleep 0.2
  done
  echo "$last"
}

mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

echo "machine: $(nproc) cores, load average at start $(machine_load)"
builds=("$@")
[ "${#builds[@]}" -gt 0 ] || builds=("$BUILD")
for build in "${builds[@]}"; do
  BUILD=$build
  BENCH=$BUILD/bench
  build_bench
  make_program_folder
  WEB_PORT=$(free_port)
  printf 'PoliceWebPortNo=%s\r\n' "$WEB_PORT" >>"$FOLDER/Option.ini"
  start_program
  wait_listening "$WEB_PORT"
  load tcp "$PORT" 16 50 >/dev/null  # warm up
  load http "$WEB_PORT" 16 50 >/dev/null
  rss_before=$(settled_rss)

  "$TOOLS/idle_clients" --port "$PORT" --count "$COUNT" --pace-us "$PACE_US" --give-up-s "$GIVE_UP_S" >"$FOLDER/idle.txt" &
  IDLE_PID=$!
  until grep -q held "$FOLDER/idle.txt" 2>/dev/null; do
    kill -0 "$IDLE_PID" 2>/dev/null || { echo "idle_clients failed" >&2; exit 1; }
    sleep 0.1
  done
  held=$(cat "$FOLDER/idle.txt")
  # Connections are taken in turn: once a later request is answered, every idle one was taken.
  one=$(load tcp "$PORT" 1 50)
  rss_held=$(settled_rss)
  kill "$IDLE_PID"
  wait "$IDLE_PID" 2>/dev/null || true
  IDLE_PID=
  sleep 1
  load tcp "$PORT" 1 10 >/dev/null
  rss_after=$(settled_rss)

  declare -a tcp_rates=() web_rates=()
  for round in $(seq 1 "$ROUNDS"); do
    tcp_rates+=("$(rate_of "$(load tcp "$PORT" 16 "$REQUESTS")")")
    web_rates+=("$(rate_of "$(load http "$WEB_PORT" 16 "$REQUESTS")")")
  done
  echo "build $BUILD:"
  echo "  idle connections: $held"
  echo "  one request while held (1 client x 50): p50 $(p50_of "$one") us, p99 $(p99_of "$one") us, unanswered $(unanswered_of "$one")"
  echo "  VmRSS: before $(mb "$rss_before") MB, held $(mb "$rss_held") MB ($(mb $((rss_held - rss_before))) MB more), after close $(mb "$rss_after") MB ($(mb $((rss_after - rss_before))) MB more)"
  echo "  16 clients x $REQUESTS, median of $ROUNDS: TCP $(median "${tcp_rates[@]}") requests/s, web POST /request $(median "${web_rates[@]}") requests/s (rounds TCP ${tcp_rates[*]}; web ${web_rates[*]})"
  stop_program
  rm -rf "$FOLDER"
  FOLDER=
done
echo "machine: load average at end $(machine_load)"

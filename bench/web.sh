#!/usr/bin/env bash
# The web door beside the TCP port of the same program (police mode, near-free engine), in one
# run, alternating: requests/s and p50 through the TCP port (a connection per request), through
# POST /request (one kept-alive connection per client) and through a WebSocket per client.
#
#   bench/web.sh            (BUILD=... to use another build folder; ROUNDS, CLIENTS, REQUESTS)
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"

ROUNDS=${ROUNDS:-5}
CLIENTS=${CLIENTS:-16}
REQUESTS=${REQUESTS:-500}   # per client

build_bench
REPLY=$("$BENCH/reference_server" --print-reply)
make_program_folder
WEB_PORT=$(free_port)
printf 'PoliceWebPortNo=%s\r\n' "$WEB_PORT" >>"$FOLDER/Option.ini"
trap 'stop_program; rm -rf "$FOLDER"' EXIT
start_program
wait_listening "$WEB_PORT"

load() {  # door port
  "$BENCH/load_client" --door "$1" --port "$2" --clients "$CLIENTS" --requests "$REQUESTS" --expect-reply "$REPLY"
}

echo "machine: $(nproc) cores, load average at start $(machine_load)"
for door in tcp http ws; do load "$door" "$([ "$door" = tcp ] && echo "$PORT" || echo "$WEB_PORT")" >/dev/null; done

declare -A rates p50s
failures=0
for round in $(seq 1 "$ROUNDS"); do
  line="round $round:"
  for door in tcp http ws; do
    out=$(load "$door" "$([ "$door" = tcp ] && echo "$PORT" || echo "$WEB_PORT")")
    failures=$((failures + $(unanswered_of "$out")))
    rates[$door]+="$(rate_of "$out") "
    p50s[$door]+="$(p50_of "$out") "
    line+=$(printf ' %s %7.0f requests/s p50 %5d us;' "$door" "$(rate_of "$out")" "$(p50_of "$out")")
  done
  echo "$line"
done

echo "medians of $ROUNDS rounds ($CLIENTS clients x $REQUESTS requests):"
for door in tcp http ws; do
  # shellcheck disable=SC2086
  printf '  %-4s %7.0f requests/s, p50 %5d us\n' "$door" "$(median ${rates[$door]})" "$(median ${p50s[$door]})"
done
echo "unanswered or wrong replies: $failures"
echo "machine: load average at end $(machine_load)"
[ "$failures" -eq 0 ]

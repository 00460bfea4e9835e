#!/usr/bin/env bash
# 100,000 requests to the program (police mode, near-free engine) in one run, from 16 clients:
# checks that every one is answered with the expected bytes and that the log then holds exactly
# two whole entries per request.
#
#   bench/soak.sh               (BUILD=... to use another build folder; TOTAL)
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"

TOTAL=${TOTAL:-100000}
CLIENTS=16

build_bench
REPLY=$("$BENCH/reference_server" --print-reply)
make_program_folder
trap 'stop_program; rm -rf "$FOLDER"' EXIT
start_program
echo "machine: $(nproc) cores, load average at start $(machine_load)"
out=$(run_load "$PORT" "$CLIENTS" $((TOTAL / CLIENTS)))
echo "$out"
stop_program
sent=$((TOTAL / CLIENTS * CLIENTS))
status=0
[ "$(unanswered_of "$out")" -eq 0 ] || status=1
"$BENCH/log_check" "$FOLDER"/*.LOG "$sent" || status=1
echo "$sent requests: $([ $status -eq 0 ] && echo 'every one answered, two whole entries each' || echo FAILED)"
exit $status

#!/usr/bin/env bash
# Compares the real program (police mode, near-free engine) with the reference server under the
# same load, in one run, alternating between the two: 16 clients for throughput and p99, one
# client for p50. The reference does the file work a request must do (the photo, the two log
# entries: reference_server --work); REFERENCE=bare measures against the wire alone. Prints each
# round, the medians and their ratios against the targets. With
# BEFORE naming the release build folder of another version, that version's program runs in the
# same rounds too, so that a change is measured side by side with what it replaces.
#
#   bench/compare.sh            (BUILD=... to use another build folder; BEFORE, ROUNDS, REQUESTS, SINGLE,
#                                REFERENCE=work|bare)
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"

ROUNDS=${ROUNDS:-5}
REQUESTS=${REQUESTS:-500}   # per client, 16 clients
SINGLE=${SINGLE:-2000}      # one client

build_bench
REPLY=$("$BENCH/reference_server" --print-reply)
make_program_folder
REFERENCE=${REFERENCE:-work}
REFERENCE_OUT=$FOLDER/reference.txt
if [ "$REFERENCE" = bare ]; then
  "$BENCH/reference_server" >"$REFERENCE_OUT" &
else
  mkdir "$FOLDER/reference"
  "$BENCH/reference_server" --work "$FOLDER/reference" >"$REFERENCE_OUT" &
fi
REFERENCE_PID=$!
trap 'stop_program; kill "$REFERENCE_PID" 2>/dev/null || true; rm -rf "$FOLDER"' EXIT
start_program
BEFORE_PID=
if [ -n "${BEFORE:-}" ]; then
  # The other version's program, in a folder of its own made the same way.
  PROGRAM_FOLDER=$FOLDER PROGRAM_PORT=$PORT
  (BUILD=$BEFORE; make_program_folder; echo "$FOLDER $PORT") >"$PROGRAM_FOLDER/before.txt"
  read -r BEFORE_FOLDER BEFORE_PORT <"$PROGRAM_FOLDER/before.txt"
  (cd "$BEFORE_FOLDER" && QT_QPA_PLATFORM=offscreen exec ./ZRD700KPolice 2>"$BEFORE_FOLDER/stderr.txt") &
  BEFORE_PID=$!
  trap 'stop_program; kill "$REFERENCE_PID" 2>/dev/null || true; kill -TERM "$BEFORE_PID" 2>/dev/null || true; wait "$BEFORE_PID" 2>/dev/null || true; rm -rf "$FOLDER" "$BEFORE_FOLDER"' EXIT
  wait_listening "$BEFORE_PORT"
fi
until [ -s "$REFERENCE_OUT" ]; do sleep 0.05; done
REFERENCE_PORT=$(head -1 "$REFERENCE_OUT")

echo "machine: $(nproc) cores, load average at start $(machine_load)"
# Warm both up (threads, caches, the log file) before measuring.
run_load "$REFERENCE_PORT" 16 50 >/dev/null
run_load "$PORT" 16 50 >/dev/null
[ -n "$BEFORE_PID" ] && run_load "$BEFORE_PORT" 16 50 >/dev/null
sent=800

declare -a ref_rate prog_rate ref_p99 prog_p99 ref_p50 prog_p50 old_rate old_p99 old_p50
failures=0
for round in $(seq 1 "$ROUNDS"); do
  r16=$(run_load "$REFERENCE_PORT" 16 "$REQUESTS")
  p16=$(run_load "$PORT" 16 "$REQUESTS")
  r1=$(run_load "$REFERENCE_PORT" 1 "$SINGLE")
  p1=$(run_load "$PORT" 1 "$SINGLE")
  sent=$((sent + 16 * REQUESTS + SINGLE))
  for out in "$r16" "$p16" "$r1" "$p1"; do failures=$((failures + $(unanswered_of "$out"))); done
  if [ -n "$BEFORE_PID" ]; then
    b16=$(run_load "$BEFORE_PORT" 16 "$REQUESTS")
    b1=$(run_load "$BEFORE_PORT" 1 "$SINGLE")
    for out in "$b16" "$b1"; do failures=$((failures + $(unanswered_of "$out"))); done
    old_rate+=("$(rate_of "$b16")"); old_p99+=("$(p99_of "$b16")"); old_p50+=("$(p50_of "$b1")")
    printf 'round %d, before: 16 clients %8.0f requests/s, p99 %5d us; 1 client p50 %4d us\n' \
      "$round" "${old_rate[-1]}" "${old_p99[-1]}" "${old_p50[-1]}"
  fi
  ref_rate+=("$(rate_of "$r16")"); prog_rate+=("$(rate_of "$p16")")
  ref_p99+=("$(p99_of "$r16")"); prog_p99+=("$(p99_of "$p16")")
  ref_p50+=("$(p50_of "$r1")"); prog_p50+=("$(p50_of "$p1")")
  printf 'round %d: 16 clients %8.0f vs %8.0f requests/s, p99 %5d vs %5d us; 1 client p50 %4d vs %4d us (reference vs program)\n' \
    "$round" "${ref_rate[-1]}" "${prog_rate[-1]}" "${ref_p99[-1]}" "${prog_p99[-1]}" "${ref_p50[-1]}" "${prog_p50[-1]}"
done

mr=$(median "${ref_rate[@]}"); mp=$(median "${prog_rate[@]}")
m99r=$(median "${ref_p99[@]}"); m99p=$(median "${prog_p99[@]}")
m50r=$(median "${ref_p50[@]}"); m50p=$(median "${prog_p50[@]}")
echo "medians of $ROUNDS rounds (16 clients x $REQUESTS requests; 1 client x $SINGLE requests):"
# The targets: against the work reference the program should keep up with it; against the bare
# wire, within the earlier, looser bounds.
if [ "$REFERENCE" = bare ]; then targets="0.6 3 2.5"; else targets="1.0 - 1.1"; fi
echo "reference: $REFERENCE"
awk -v mr="$mr" -v mp="$mp" -v r99="$m99r" -v p99="$m99p" -v r50="$m50r" -v p50="$m50p" -v targets="$targets" 'BEGIN {
  split(targets, t, " ")
  printf "  16 clients: reference %.0f, program %.0f requests/s, ratio %.2f (target >= %s)\n", mr, mp, mp / mr, t[1]
  printf "  16 clients p99: reference %d, program %d us, ratio %.2f", r99, p99, p99 / r99
  if (t[2] != "-") printf " (target <= %s)", t[2]
  printf "\n"
  printf "  1 client p50: reference %d, program %d us, ratio %.2f (target <= %s)\n", r50, p50, p50 / r50, t[3]
}'
if [ -n "$BEFORE_PID" ]; then
  awk -v mr="$mr" -v mb="$(median "${old_rate[@]}")" -v r99="$m99r" -v b99="$(median "${old_p99[@]}")" \
    -v r50="$m50r" -v b50="$(median "${old_p50[@]}")" 'BEGIN {
    printf "  before: 16 clients %.0f requests/s, ratio %.2f; p99 %d us, ratio %.2f; 1 client p50 %d us, ratio %.2f\n",
      mb, mb / mr, b99, b99 / r99, b50, b50 / r50
  }'
fi
echo "unanswered or wrong replies: $failures"
echo "machine: load average at end $(machine_load)"
stop_program
"$BENCH/log_check" "$FOLDER"/*.LOG "$sent"

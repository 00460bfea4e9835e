# Shared by the bench scripts (sourced): the release build, a temporary runnable folder with the
# near-free engine, starting and stopping the program, and reading load_client's figures.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
BENCH=$BUILD/bench

# Configures the release build when it is missing, then builds what the scripts run.
build_bench() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZRD_BUILD_TESTS=OFF -DZRD_BUILD_BENCH=ON >/dev/null
  fi
  if ! cmake --build "$BUILD" -j2 --target bench_service >"$BUILD/bench-build.log" 2>&1; then
    tail -20 "$BUILD/bench-build.log" >&2
    return 1
  fi
}

# A TCP port no socket uses, below the range the system gives out to outgoing connections: the
# load makes thousands of those, and one left in TIME_WAIT at a port keeps a listener from it.
free_port() {
  local port first
  read -r first _ </proc/sys/net/ipv4/ip_local_port_range
  while :; do
    port=$((10000 + RANDOM % (first - 10000)))
    ss -Htan "sport = :$port" | grep -q . || { echo "$port"; return; }
  done
}

# Waits (at most 30 s) until something listens on the port.
wait_listening() {
  local port=$1 tries=0
  until ss -Htln "sport = :$port" | grep -q .; do
    tries=$((tries + 1))
    [ "$tries" -gt 300 ] && { echo "nothing listens on port $port" >&2; return 1; }
    sleep 0.1
  done
}

# Copies the program and the adapter from the build's runnable folder into a fresh folder, with
# the near-free engine as libVexlo.so and Option.ini naming a free police port. Sets FOLDER, PORT.
make_program_folder() {
  FOLDER=$(mktemp -d /tmp/zrd-bench.XXXXXX)
  cp -P "$BUILD/dist/ZRD700KPolice" "$BUILD"/dist/libZRD_700K.so* "$FOLDER/"
  cp "$BENCH/free-engine/libVexlo.so" "$FOLDER/"
  PORT=$(free_port)
  printf '[SysOption]\r\nPolicePortNo=%s\r\n' "$PORT" >"$FOLDER/Option.ini"
}

# Starts the program in FOLDER; sets PROGRAM_PID.
start_program() {
  (cd "$FOLDER" && QT_QPA_PLATFORM=offscreen exec ./ZRD700KPolice 2>"$FOLDER/stderr.txt") &
  PROGRAM_PID=$!
  wait_listening "$PORT"
}

stop_program() {
  if [ -n "${PROGRAM_PID:-}" ]; then
    kill -TERM "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
    PROGRAM_PID=
  fi
}

# Runs load_client against the port; prints its two lines. Arguments: port clients requests.
run_load() {
  "$BENCH/load_client" --port "$1" --clients "$2" --requests "$3" --expect-reply "$REPLY"
}

# Fields of load_client's output: requests/s, p50 and p99 in microseconds, unanswered.
rate_of() { sed -n 's/.* \([0-9.]*\) requests\/s$/\1/p' <<<"$1"; }
p50_of() { sed -n 's/.*p50 \([0-9.]*\),.*/\1/p' <<<"$1" | awk '{printf "%.0f", $1 * 1000}'; }
p99_of() { sed -n 's/.*p99 \([0-9.]*\),.*/\1/p' <<<"$1" | awk '{printf "%.0f", $1 * 1000}'; }
unanswered_of() { sed -n 's/.*unanswered \([0-9]*\),.*/\1/p' <<<"$1"; }

# Resident memory of a process in kB, and its thread count.
rss_of() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
threads_of() { awk '/^Threads:/ {print $2}' "/proc/$1/status"; }

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

machine_load() { cut -d' ' -f1-3 /proc/loadavg; }

#!/usr/bin/env bash
# Floods against the police program (near-free engine), each for DURATION seconds: what they cost in log
# lines, threads and memory.
#   refused  connections from 127.0.0.2, which AllowedClients does not list, one after another
#   http     HTTP requests (a page's fetch POST) to the TCP port, one after another
#   origins  web door requests from a new made-up origin each (of 200 bytes and more)
#   handlers CLIENTS clients asking at once through the TCP port (handler threads are bounded)
#   idle     IDLE idle TCP peers against a limit of open files of LIMIT the program cannot raise;
#            while they are held, the web door's /status and one TCP request
#
#   bench/flood.sh    (DURATION, CLIENTS, IDLE, LIMIT; BUILD as for the other scripts)
set -euo pipefail
source "$(dirname "$0")/bench-lib.sh"

SECONDS_EACH=${DURATION:-60}
CLIENTS=${CLIENTS:-256}
IDLE=${IDLE:-1100}
LIMIT=${LIMIT:-1024}

ulimit -n "$(ulimit -Hn)"
build_bench
cmake --build "$BUILD" -j2 --target idle_clients >>"$BUILD/bench-build.log" 2>&1
REPLY=$("$BENCH/reference_server" --print-reply)

IDLE_PID=
cleanup() {
  local status=$?
  [ -n "$IDLE_PID" ] && kill "$IDLE_PID" 2>/dev/null
  stop_program
  [ "$status" -ne 0 ] && [ -f "${FOLDER:-}/stderr.txt" ] && cat "$FOLDER/stderr.txt" >&2
  [ -n "${FOLDER:-}" ] && rm -rf "$FOLDER"
  return 0
}
trap cleanup EXIT

log_entries() { cat "$FOLDER"/*.LOG 2>/dev/null | grep -ac '^[0-9]\{4\}-[0-9][0-9]-[0-9][0-9] ' || true; }
log_bytes() { cat "$FOLDER"/*.LOG 2>/dev/null | wc -c; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

# Runs one flood (python, given as text) for SECONDS_EACH; prints what it cost.
flood() {  # name python-body
  local name=$1 entries bytes rss threads count
  entries=$(log_entries)
  bytes=$(log_bytes)
  rss=$(rss_of "$PROGRAM_PID")
  threads=$(threads_of "$PROGRAM_PID")
  count=$(python3 - "$PORT" "$WEB_PORT" "$SECONDS_EACH" <<EOF
import socket, sys, time
port, web, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
end = time.monotonic() + seconds
count = 0
def ended(s):  # waits for the program to close (or reset) the connection
    try:
        s.recv(1)
    except OSError:
        pass
    s.close()
$2
print(count)
EOF
)
  echo "$name: $count in ${SECONDS_EACH} s; log +$(($(log_entries) - entries)) entries," \
    "+$(($(log_bytes) - bytes)) bytes; threads $threads -> $(threads_of "$PROGRAM_PID");" \
    "VmRSS $(mb "$rss") -> $(mb "$(rss_of "$PROGRAM_PID")") MB"
}

echo "machine: $(nproc) cores, load average at start $(machine_load)"
make_program_folder
PORT=$(free_port)
WEB_PORT=$(free_port)
while [ "$WEB_PORT" = "$PORT" ]; do WEB_PORT=$(free_port); done
printf '[SysOption]\r\nPolicePortNo=%s\r\nPoliceWebPortNo=%s\r\n' "$PORT" "$WEB_PORT" >"$FOLDER/Option.ini"
start_program
wait_listening "$WEB_PORT"

flood refused '
while time.monotonic() < end:
    s = socket.socket()
    s.bind(("127.0.0.2", 0))
    s.connect(("127.0.0.1", port))
    s.sendall(b"<GetGuest/>\0")
    ended(s)
    count += 1'

flood http '
page = ("POST / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: http://127.0.0.1:4000\r\n"
        "Content-Type: text/plain;charset=UTF-8\r\nContent-Length: 12\r\n\r\n<GetGuest/>\0" % port).encode()
while time.monotonic() < end:
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(page)
    ended(s)
    count += 1'

flood origins '
while time.monotonic() < end:
    origin = "http://x%d-%s.example" % (count, "a" * 200)
    s = socket.create_connection(("127.0.0.1", web))
    s.sendall(("POST /request HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nOrigin: %s\r\nConnection: close\r\n"
               "Content-Length: 11\r\n\r\n<GetGuest/>" % (web, origin)).encode())
    if count == 0:
        print("origins: the first answered " + s.recv(12).decode(), file=sys.stderr)
    ended(s)
    count += 1'

peak=$(threads_of "$PROGRAM_PID")
"$BENCH/load_client" --port "$PORT" --clients "$CLIENTS" --requests 200 --expect-reply "$REPLY" >"$FOLDER/load.txt" &
LOAD_PID=$!
while kill -0 "$LOAD_PID" 2>/dev/null; do
  now=$(threads_of "$PROGRAM_PID")
  [ "$now" -gt "$peak" ] && peak=$now
  sleep 0.05
done
wait "$LOAD_PID" || true
echo "handlers: $CLIENTS clients x 200 requests at once: $(paste -sd' ' "$FOLDER/load.txt"); threads at most $peak"
stop_program

# The program's limit set below what it may raise: soft and hard alike.
(cd "$FOLDER" && QT_QPA_PLATFORM=offscreen exec prlimit --nofile="$LIMIT:$LIMIT" ./ZRD700KPolice 2>"$FOLDER/stderr.txt") &
PROGRAM_PID=$!
wait_listening "$PORT"
wait_listening "$WEB_PORT"
sleep 1
rss=$(rss_of "$PROGRAM_PID")
threads=$(threads_of "$PROGRAM_PID")
"$BENCH/idle_clients" --port "$PORT" --count "$IDLE" --pace-us 500 >"$FOLDER/idle.txt" &
IDLE_PID=$!
until grep -q '^held' "$FOLDER/idle.txt"; do sleep 0.2; done
status=$(curl -s -o /dev/null -m 10 -w '%{http_code} in %{time_total} s' "http://127.0.0.1:$WEB_PORT/status")
held=$("$BENCH/load_client" --port "$PORT" --clients 1 --requests 20 --expect-reply "$REPLY" 2>&1 | head -1 || true)
echo "idle: $(cat "$FOLDER/idle.txt") against a limit of $LIMIT; open descriptors $(ls "/proc/$PROGRAM_PID/fd" | wc -l);" \
  "threads $threads -> $(threads_of "$PROGRAM_PID"); VmRSS $(mb "$rss") -> $(mb "$(rss_of "$PROGRAM_PID")") MB"
echo "  while held: /status $status; TCP requests: $held"
kill "$IDLE_PID"
wait "$IDLE_PID" 2>/dev/null || true
IDLE_PID=
after=$("$BENCH/load_client" --port "$PORT" --clients 1 --requests 20 --expect-reply "$REPLY" 2>&1 | head -1 || true)
echo "  after they closed: TCP requests: $after; VmRSS $(mb "$(rss_of "$PROGRAM_PID")") MB"
stop_program
echo "  log lines on the shortage: $(grep -ac 'could not accept connections' "$FOLDER"/*.LOG || true)"

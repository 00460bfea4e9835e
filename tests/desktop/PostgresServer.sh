# A throwaway PostgreSQL server for the tests of the Windows programs under Wine (source after
# DesktopSession.sh and WineSession.sh): a cluster made with initdb in a folder of its own,
# listening on 127.0.0.1 on a port chosen here, with TLS on a certificate for 127.0.0.1 signed by
# a root certificate of the test's own ($work/root.crt); stopped and removed when the test ends.
# Run as root (as CI does), the server runs as the system user postgres. start_postgres makes
# and starts it; stop_server and start_server stop it and start it again on the same port;
# store DATABASE gives a connection string, sql DATABASE STATEMENT the rows (columns between |),
# store_database NAME makes a database with the shared store's schema. Exits 77 (skipped)
# without PostgreSQL's server programs or openssl.
server_programs=/usr/lib/postgresql/15/bin
[ -x "$server_programs/pg_ctl" ] || { echo "skipped: PostgreSQL's server programs are not installed"; exit 77; }
command -v openssl >/dev/null || { echo "skipped: openssl is not installed"; exit 77; }
store_schema="$(dirname "${BASH_SOURCE[0]}")/../../host/doorlock/Client.pg.sql"

cluster="$(mktemp -d)"
as_server() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
stop_server() { as_server "$server_programs/pg_ctl" stop --wait --silent --mode=fast --pgdata="$cluster/data"; }
start_server() {
  as_server "$server_programs/pg_ctl" start --wait --silent --pgdata="$cluster/data" --log="$cluster/server.log" \
    --options="-c listen_addresses=127.0.0.1 -c port=$pg_port -c unix_socket_directories=$cluster -c fsync=off \
-c ssl=on -c ssl_cert_file=$cluster/server.crt -c ssl_key_file=$cluster/server.key"
}
remove_server() { [ -f "$cluster/data/postmaster.pid" ] && stop_server 2>/dev/null; rm -rf "$cluster"; }
# Before the session's own end (its processes, its folder, its Wine server).
trap "remove_server; $(trap -p EXIT | sed "s/^trap -- '\(.*\)' EXIT$/\1/")" EXIT

store() { echo "host=127.0.0.1 port=$pg_port user=zrd dbname=$1"; }
sql() { "$server_programs/psql" -X -q -At -v ON_ERROR_STOP=1 "$(store "$1")" -c "$2" 2>&1; }
store_database() {
  sql postgres "create database $1" >/dev/null &&
    "$server_programs/psql" -X -q -v ON_ERROR_STOP=1 "$(store "$1")" -f "$store_schema" >/dev/null
}

start_postgres() {
  # Its folder is its user's, the data folder it makes itself.
  [ "$(id -u)" = 0 ] && chown postgres: "$cluster"
  chmod 755 "$cluster"
  as_server "$server_programs/initdb" --pgdata="$cluster/data" --username=zrd --auth=trust --encoding=UTF8 \
    --no-locale --no-sync >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log"; exit 1; }
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=ZRD test root" -keyout "$work/root.key" \
    -out "$work/root.crt" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$work/server.key" -out "$work/server.csr" \
    2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\n' >"$work/server.ext"
  openssl x509 -req -in "$work/server.csr" -CA "$work/root.crt" -CAkey "$work/root.key" -CAcreateserial -days 2 \
    -extfile "$work/server.ext" -out "$work/server.crt" 2>/dev/null || { echo "the server's certificate failed"; exit 1; }
  install -m 600 "$work/server.key" "$cluster/server.key"
  install -m 644 "$work/server.crt" "$cluster/server.crt"
  [ "$(id -u)" = 0 ] && chown postgres: "$cluster/server.key" "$cluster/server.crt"
  # The database tls takes TLS connections only.
  printf 'hostnossl tls all 127.0.0.1/32 reject\n' | cat - "$cluster/data/pg_hba.conf" | \
    as_server tee "$cluster/data/pg_hba.conf.new" >/dev/null &&
    as_server mv "$cluster/data/pg_hba.conf.new" "$cluster/data/pg_hba.conf" || { echo "pg_hba.conf not written"; exit 1; }
  # Another program may take the port before the server binds it: the server then tries another.
  local attempt
  for attempt in 1 2 3; do
    free_port pg_port
    start_server && return 0
    grep -q 'Address already in use' "$cluster/server.log" && [ "$attempt" != 3 ] || break
  done
  echo "the PostgreSQL server did not start:"
  cat "$cluster/server.log"
  exit 1
}

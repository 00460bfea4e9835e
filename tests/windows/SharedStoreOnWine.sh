#!/usr/bin/env bash
# The Windows door lock program under 64-bit Wine on a shared PostgreSQL record store: a
# throwaway server of the test's own on 127.0.0.1 (its port chosen here), with TLS on a
# certificate the test makes, beside the Linux door lock program:
# - a Windows and a Linux desk on one store: an issue at one is copied at the other; the server
#   stopped and back: the Windows desk's writes wait in its outbox, a copy at the Linux desk,
#   which knows no time for the room, is refused, and once the server is back the outbox is sent
#   by itself, each write once;
# - a Windows and a Linux desk each on a store of its own, given the same requests: the same
#   replies byte for byte and the same rows; a store that refuses a write for good (its table
#   gone): the same reply, and the write set aside in each desk's outbox;
# - sslmode=verify-full with the test's root certificate: the issue reaches a database that only
#   TLS connections may use; a host name the certificate does not name: refused, nothing reaches
#   the server, the writes wait in the outbox and the log says why;
# - zrd_store_copy.exe sends a desk's outbox to the store over TLS; it copies a Client.mdb into a
#   store with the same rows (RecordIds included) as the Linux zrd_store_copy.
# Usage: SharedStoreOnWine.sh WINDOWS_DIST LINUX_DIST (the runnable folders of both builds; the
# Linux one with pms_client, ZRD700KDoorlock and zrd_store_copy). Exit 77 (skipped) without Wine,
# the X tools or PostgreSQL's server programs.
set -uo pipefail

windows_dist="$1"
linux_dist="$2"
source "$(dirname "$0")/../desktop/DesktopSession.sh"
for program in ZRD700KDoorlock pms_client zrd_store_copy; do
  [ -x "$linux_dist/$program" ] || { echo "the Linux build's $linux_dist/$program is missing"; exit 1; }
done
source "$(dirname "$0")/../desktop/WineSession.sh"
source "$(dirname "$0")/../desktop/PostgresServer.sh"
export QT_QPA_PLATFORM=offscreen
pms_client="$linux_dist/pms_client"

start_postgres
for database in shared windows linux tls wrongname; do
  store_database $database || { echo "the database $database could not be made"; exit 1; }
done

# ---- the desks ----
# Starts the door lock program of the build given (windows, linux) in the desk folder NAME on the
# record store; the port in ${NAME}_port.
start_desk() {  # start_desk NAME BUILD RECORD_STORE
  local dist="$windows_dist" port
  [ "$2" = linux ] && dist="$linux_dist"
  mkdir -p "$work/$1"
  cp -r "$dist"/. "$work/$1/"
  rm -f "$work/$1"/*.LOG "$work/$1/Option.ini"
  free_port port
  printf -v "$1_port" '%s' "$port"
  printf '[SysOption]\r\nDoorlockPortNo=%s\r\n[DoorlockOption]\r\nUseNativeDoorlockDb=1\r\nSaveDoorlockRecord=1\r\nRecordStore=%s\r\n' \
    "$port" "$3" >"$work/$1/Option.ini"
  if [ "$2" = linux ]; then
    (cd "$work/$1" && exec ./ZRD700KDoorlock >"$work/$1.out" 2>&1) &
  else
    (cd "$work/$1" && exec "$wine" ./ZRD700KDoorlock.exe >"$work/$1.out" 2>&1) &
  fi
  pids+=($!)
  wait_listening "$port"
  check "$1: serves its port" $? "$(cat "$work/$1.out")"
}
request() {  # request ROOM IS_COPY [GUEST]
  printf '%s' "<Request type=\"IssueCard\"><RequestID>1</RequestID><RegisterId>REG-$1</RegisterId><BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>$1</RoomCode><GuestName>${3:-李四}</GuestName><CheckInDate>2024-05-03</CheckInDate><CheckInTime>14:30</CheckInTime><CheckOutDate>2024-05-05</CheckOutDate><CheckOutTime>12:00</CheckOutTime><IsCopy>$2</IsCopy></Request>"
}
ask() {  # ask DESK REQUEST: the reply's bytes and pms_client's status
  local port="$1_port"
  printf '%s' "$2" | "$pms_client" --port "${!port}" 2>&1
  echo "status $?"
}
issued() { printf '<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>发卡成功</ResultMessage><CardNo>%s</CardNo></DoorResponse>\nstatus 0' "$1"; }
refused=$'<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>发卡失败</ResultMessage><CardNo>0</CardNo></DoorResponse>\nstatus 0'
expect_reply() {  # expect_reply WHAT DESK REQUEST EXPECTED
  local reply
  reply="$(ask "$2" "$3")"
  check "$1" "$([ "$reply" = "$4" ]; echo $?)" "reply: $reply; expected: $4; the program said: $(tail -c 500 "$work/$2.out")"
}
log_of() { cat "$work/$1"/*.LOG 2>/dev/null | iconv -f GB18030 -t UTF-8; }
# Waits up to 60 s for the desk's log to hold a line with the text.
wait_log() {  # wait_log DESK TEXT
  for _ in $(seq 600); do log_of "$1" | grep -q "$2" && return 0; sleep 0.1; done
  return 1
}
waiting() { sqlite3 "$work/$1/Client.outbox" "select count(*) from Outbox where SetAside = 0" 2>&1; }
set_aside() { sqlite3 "$work/$1/Client.outbox" "select count(*) from Outbox where SetAside = 1" 2>&1; }

# ---- a Windows and a Linux desk on one store ----
start_desk windows_a windows "$(store shared)"
start_desk linux_b linux "$(store shared)"
expect_reply "two desks: an issue at the Windows desk" windows_a "$(request 01 0)" "$(issued 1)"
expect_reply "two desks: its copy at the Linux desk" linux_b "$(request 01 1)" "$(issued 1)"
expect_reply "two desks: an issue at the Linux desk" linux_b "$(request 04 0)" "$(issued 2)"
expect_reply "two desks: its copy at the Windows desk" windows_a "$(request 04 1)" "$(issued 2)"
rows="$(sql shared "select RoomNo, IsCopy, GuestName from T_IssueCardRecord order by OpratingTime")"
check "two desks: each card's row once" "$([ "$rows" = "$(printf '010201|f|李四\n010201|t|李四\n010204|f|李四\n010204|t|李四')" ]; echo $?)" "$rows"

stop_server
expect_reply "server stopped: an issue at the Windows desk waits in its outbox" windows_a "$(request 02 0)" "$(issued 3)"
expect_reply "server stopped: a copy at the Windows desk takes the time from its outbox" windows_a "$(request 02 1)" "$(issued 4)"
expect_reply "server stopped: a copy at the Linux desk, which knows no time, is refused" linux_b "$(request 02 1)" "$refused"
check "server stopped: the writes wait in the Windows desk's outbox" "$([ "$(waiting windows_a)" -gt 0 ]; echo $?)" \
  "$(waiting windows_a)"
start_server || { cat "$cluster/server.log"; exit 1; }
wait_log windows_a "entries waited"
check "server back: the Windows desk sends its outbox by itself" $? "$(log_of windows_a)"
wait_log linux_b "entries waited"
check "server back: the Linux desk finds it back" $? "$(log_of linux_b)"
expect_reply "server back: the copy at the Linux desk carries the time" linux_b "$(request 02 1)" "$(issued 3)"
for _ in $(seq 300); do [ "$(sql shared "select count(*) from T_IssueCardRecord")" = 7 ] && break; sleep 0.1; done
rows="$(sql shared "select RoomNo, IsCopy from T_IssueCardRecord where RoomNo = '010202' order by OpratingTime")"
check "server back: each write reached the store once" "$([ "$rows" = "$(printf '010202|f\n010202|t\n010202|t')" ]; echo $?)" "$rows"
check "server back: the Windows desk's outbox is empty" "$([ "$(waiting windows_a)" = 0 ]; echo $?)" "$(waiting windows_a)"
times="$(sql shared "select count(distinct LastCheckInTime) from T_IssueCardRecord where RoomNo = '010202'")"
check "server back: the copies carry the issue's time" "$([ "$times" = 1 ]; echo $?)" "$times"
check "server back: the loss and the return are logged once" \
  "$([ "$(log_of windows_a | grep -c 'cannot be reached')" = 1 ] && [ "$(log_of windows_a | grep -c 'entries waited')" = 1 ]; echo $?)" \
  "$(log_of windows_a)"

# ---- the same requests at a Windows and a Linux desk, each on a store of its own ----
start_desk windows windows "$(store windows)"
start_desk linux linux "$(store linux)"
same_replies() {  # same_replies WHAT REQUEST
  local windows linux
  windows="$(ask windows "$2")"
  linux="$(ask linux "$2")"
  check "$1: the same reply on Windows and Linux" "$([ "$windows" = "$linux" ]; echo $?)" \
    "Windows: $windows; Linux: $linux"
}
# A name within GBK: Wine 8 has no code page 54936, and its stand-in 936 lacks the rest.
same_replies "an issue" "$(request 05 0 '欧阳·娜娜')"
same_replies "its copy" "$(request 05 1 '欧阳·娜娜')"
same_replies "a copy for a room the store does not know" "$(request 06 1)"
same_replies "a read" '<Request type="ReadCard"/>'
same_replies "a bad request" 'not xml at all'
columns="RegisterId, CardNo, RoomNo, CardType, CheckInTime, CheckOutTime, IsCopy, GuestName, LastCheckInTime is null"
rows="$(sql windows "select $columns from T_IssueCardRecord order by OpratingTime")"
check "the same rows as the Linux desk's" \
  "$([ -n "$rows" ] && [ "$rows" = "$(sql linux "select $columns from T_IssueCardRecord order by OpratingTime")" ]; echo $?)" \
  "Windows: $rows; Linux: $(sql linux "select $columns from T_IssueCardRecord order by OpratingTime")"
rooms="$(sql windows "select RoomNo from T_Room order by RoomNo")"
check "the same rooms as the Linux desk's" "$([ "$rooms" = "$(sql linux "select RoomNo from T_Room order by RoomNo")" ]; echo $?)" "$rooms"
# A store whose records table is gone refuses the record for good: set aside, not sent again.
for database in windows linux; do sql $database "alter table T_IssueCardRecord rename to T_Gone" >/dev/null; done
same_replies "an issue the store refuses" "$(request 07 0)"
for desk in windows linux; do
  for _ in $(seq 300); do [ "$(set_aside $desk)" = 1 ] && break; sleep 0.1; done
  check "$desk: the refused write is set aside in the outbox" \
    "$([ "$(set_aside $desk)" = 1 ] && [ "$(waiting $desk)" = 0 ]; echo $?)" "$(set_aside $desk) set aside, $(waiting $desk) waiting"
  log_of $desk | grep -q 'set aside'
  check "$desk: the log names the refusal" $? "$(log_of $desk)"
done

# ---- TLS ----
root="Z:$work/root.crt"
start_desk windows_tls windows "$(store tls) sslmode=verify-full sslrootcert=$root"
start_desk linux_tls linux "$(store tls) sslmode=verify-full sslrootcert=$work/root.crt"
expect_reply "verify-full: an issue at the Windows desk" windows_tls "$(request 08 0)" "$(issued 1)"
expect_reply "verify-full: its copy at the Linux desk" linux_tls "$(request 08 1)" "$(issued 1)"
rows="$(sql tls "select RoomNo, IsCopy from T_IssueCardRecord order by OpratingTime" 2>&1)"
check "verify-full: both rows reached the TLS-only database" \
  "$([ "$rows" = "$(printf '010208|f\n010208|t')" ] && [ "$(waiting windows_tls)" = 0 ]; echo $?)" "$rows"
# localhost is not the name the certificate gives.
start_desk windows_wrong windows "host=localhost port=$pg_port user=zrd dbname=wrongname sslmode=verify-full sslrootcert=$root"
ask windows_wrong "$(request 09 0)" >/dev/null
wait_log windows_wrong 'does not match host name'
check "a certificate for another name: the log says why" $? "$(log_of windows_wrong)"
expect_reply "a certificate for another name: a copy that needs the store's time is refused" windows_wrong \
  "$(request 10 1)" "$refused"
rows="$(sql wrongname "select count(*) from T_IssueCardRecord")"
check "a certificate for another name: nothing reached the server" \
  "$([ "$rows" = 0 ] && [ "$(waiting windows_wrong)" -gt 0 ]; echo $?)" "$rows rows; $(waiting windows_wrong) waiting"

# ---- zrd_store_copy.exe ----
# The waiting writes of the desk with the wrong name, sent by the copy tool to the right one.
copied="$(cd "$work/windows_wrong" && "$wine" ./zrd_store_copy.exe --outbox Client.outbox "$(store wrongname) sslmode=verify-full sslrootcert=$root" 2>&1)"
check "zrd_store_copy.exe sends the outbox over TLS" "$?" "$copied"
rows="$(sql wrongname "select RoomNo, IsCopy from T_IssueCardRecord")"
check "zrd_store_copy.exe: the waiting issue reached the store" "$([ "$rows" = '010209|f' ]; echo $?)" "$rows"

# A desk's Client.mdb copied by zrd_store_copy.exe and by the Linux zrd_store_copy, each into a
# store of its own: the same rows, RecordIds made from the rows included.
cp "$windows_dist/Client.mdb" "$work/copied.mdb"
sqlite3 "$work/copied.mdb" "insert into T_Room values ('010203', '2024-05-03 14:30:00.000'), ('010204', '2024-05-04T09:00:00');
  insert into T_IssueCardRecord values ('R-1', '123', '010203', 1, '2024-05-03 14:30:00.000', '2024-05-03 14:30:00.000',
    '2024-05-05 12:00:00.000', 0, '欧阳·娜娜', '2024-05-03 14:31:00.000'),
    ('R-1', '124', '010203', 1, '2024-05-03 14:30:00.000', NULL, NULL, 1, '欧阳·娜娜', '2024-05-03 14:40:00.000')"
for database in copied_windows copied_linux; do store_database $database; done
copied="$(cd "$work" && "$wine" "$windows_dist/zrd_store_copy.exe" copied.mdb "$(store copied_windows)" 2>&1)"
check "zrd_store_copy.exe copies a Client.mdb" "$?" "$copied"
copied="$("$linux_dist/zrd_store_copy" "$work/copied.mdb" "$(store copied_linux)" 2>&1)"
check "the Linux zrd_store_copy copies it too" "$?" "$copied"
for table in "T_Room order by RoomNo" "T_IssueCardRecord order by CardNo"; do
  rows="$(sql copied_windows "select * from $table")"
  check "zrd_store_copy.exe: the rows of ${table%% *} as on Linux" \
    "$([ "$(echo "$rows" | wc -l)" = 2 ] && [ "$rows" = "$(sql copied_linux "select * from $table")" ]; echo $?)" \
    "Windows: $rows; Linux: $(sql copied_linux "select * from $table")"
done

echo "the shared record store under Wine: $passes passed, $failures failed"
[ "$failures" -eq 0 ]

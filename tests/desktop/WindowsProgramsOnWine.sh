#!/usr/bin/env bash
# The three Windows programs under 64-bit Wine on a real X server with a window manager, beside
# the Linux programs on the same files:
# - each serves its port, and its reply to the sample card, a door lock issue, copy and read, a
#   member read, a bad request and a request over 16384 bytes is byte for byte the Linux
#   program's; the police log lies beside the program; the door lock's rows are in Client.mdb,
#   read back by this machine's sqlite3; the web door's /status answers;
# - the window is found by its title and shows the program's icon; the menu opens the password
#   prompt and a wrong password gives the "提示" box; the door lock Test dialog writes a card
#   through the virtual encoder; closing asks for the password and stops the service;
# - the member program on the PC/SC device (winscard.dll) starts, and a read without a reader
#   fails with its reason in the log;
# - without Vexlo.dll the police program does not start; in a folder it cannot write, with a data
#   folder it cannot make, a program shows an error box and ends with status 1 (skipped for a user
#   who writes through permission bits, as root does).
# Usage: WindowsProgramsOnWine.sh WINDOWS_DIST LINUX_DIST (the runnable folders of both builds;
# the Linux one with pms_client). Exit 77 (skipped) without Wine or the X tools.
set -uo pipefail

windows_dist="$1"
linux_dist="$2"
# shellcheck source=DesktopSession.sh
source "$(dirname "$0")/DesktopSession.sh"
for program in ZRD700KPolice ZRD700KDoorlock ZRD700KMember pms_client; do
  [ -x "$linux_dist/$program" ] || { echo "the Linux build's $linux_dist/$program is missing"; exit 1; }
done
# shellcheck source=WineSession.sh
source "$(dirname "$0")/WineSession.sh"
export QT_QPA_PLATFORM=offscreen  # the Linux programs only answer; their windows are not looked at
pms_client="$linux_dist/pms_client"

# A copy of a runnable folder with the settings given, for one program.
desk() {  # desk NAME FROM OPTION_INI
  mkdir -p "$work/$1"
  cp -r "$2"/. "$work/$1/"
  rm -f "$work/$1"/*.LOG "$work/$1/image.bmp" "$work/$1/ImgA.bmp" "$work/$1/Option.ini"
  printf '%b' "$3" >"$work/$1/Option.ini"
}
# The reply's bytes and pms_client's status, for comparing the two programs' answers.
ask() {  # ask PORT REQUEST_FILE
  "$pms_client" --port "$1" <"$2"
  echo "status $?"
}
same_replies() {  # same_replies WHAT WINDOWS_PORT LINUX_PORT REQUEST_FILE
  ask "$2" "$4" >"$work/reply-windows"
  ask "$3" "$4" >"$work/reply-linux"
  cmp -s "$work/reply-windows" "$work/reply-linux"
  check "$1: the same reply on Windows and Linux" $? \
    "Windows: $(head -c 300 "$work/reply-windows"); Linux: $(head -c 300 "$work/reply-linux")"
}
request() { printf '%s' "$2" >"$work/$1.request"; echo "$work/$1.request"; }
# Starts the Windows program in the desk $1 and the Linux one in "$1-linux", each with its
# settings, and checks that both serve their ports; the Windows program's process in $windows_pid.
start_both() {  # start_both DESK PROGRAM WINDOWS_OPTION_INI LINUX_OPTION_INI WINDOWS_PORT LINUX_PORT
  desk "$1" "$windows_dist" "$3"
  desk "$1-linux" "$linux_dist" "$4"
  (cd "$work/$1" && exec "$wine" "./$2.exe" >"$work/$1.out" 2>&1) &
  windows_pid=$!
  pids+=($windows_pid)
  (cd "$work/$1-linux" && exec "./$2" >"$work/$1-linux.out" 2>&1) &
  pids+=($!)
  wait_listening "$5"
  check "$1: serves its port" $? "$(cat "$work/$1.out")"
  wait_listening "$6"
  check "$1: the Linux program serves its port" $? "$(cat "$work/$1-linux.out")"
}
# Starts the door lock program in the folder, with the environment given, and checks that it
# refuses to start: an error box, then status 1.
check_refused_start() {  # check_refused_start WHAT FOLDER [NAME=VALUE...]
  local what="$1" folder="$2" program box
  shift 2
  (cd "$folder" && exec env "$@" "$wine" ./ZRD700KDoorlock.exe >"$work/refused.out" 2>&1) &
  program=$!
  pids+=($program)
  box="$(window_named 'ZRD700KDoorlock')"
  check "$what: an error box" $? "no box; the program said: $(cat "$work/refused.out")"
  xdotool windowactivate --sync "$box" key Return
  wait_ended "$program"
  check "$what: status 1" "$([ "$ended" = 1 ]; echo $?)" "status $ended"
}
# Closes the main window with the administrator password and waits for the program to end.
close_with_password() {  # close_with_password WHAT MAIN_WINDOW PID
  xdotool windowactivate --sync "$2" key --clearmodifiers alt+f x
  local prompt
  prompt="$(window_named '请输入管理员密码')"
  check "$1: closing asks for the password" $? "no password prompt"
  xdotool windowactivate --sync "$prompt" type qorvex
  xdotool key Return
  wait_ended "$3"
  check "$1: the password ends the program in order" "$([ "$ended" = 0 ]; echo $?)" "status $ended"
}

oversized=$(request oversized "<GetGuest>$(head -c 16400 /dev/zero | tr '\0' a)</GetGuest>")
bad=$(request bad "not xml at all")

# ---- the police program ----
free_port police_port
free_port web_port
free_port linux_port
start_both police ZRD700KPolice "[SysOption]\r\nPolicePortNo=$police_port\r\nPoliceWebPortNo=$web_port\r\n" \
  "[SysOption]\r\nPolicePortNo=$linux_port\r\n" "$police_port" "$linux_port"
same_replies "police: the sample card" "$police_port" "$linux_port" "$(request card '<GetGuest/>')"
grep -q '<Name>' "$work/reply-windows"
check "police: the reply carries the card" $? "$(cat "$work/reply-windows")"
same_replies "police: a bad request" "$police_port" "$linux_port" "$bad"
same_replies "police: a request over 16384 bytes" "$police_port" "$linux_port" "$oversized"
log=$(ls "$work/police"/*.LOG 2>/dev/null | head -n1)
[ -n "$log" ] && grep -q '<GetGuest/>' "$log"
check "police: the log lies beside the program" $? "$(ls "$work/police")"
printf 'GET /status HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$web_port" >"$work/status.request"
(exec 3<>"/dev/tcp/127.0.0.1/$web_port"; cat "$work/status.request" >&3; timeout 10 cat <&3) >"$work/status.reply" 2>/dev/null
head -n1 "$work/status.reply" | grep -q ' 200 '
check "police: the web door's /status answers" $? "$(head -c 200 "$work/status.reply")"

main="$(window_named 'TavrinMovo公安接口')"
check "police: the main window is found by its title" $? "no window; the program said: $(cat "$work/police.out")"
# The program's own icon (packaging/icons/zrd700k-police.ico): its blue, 0xff1f5fa8, among the
# pixels of the window's icon, which Wine sets before it maps the window. The property is read
# whole and then searched: grep -q at the end of a pipe would stop its writer early (SIGPIPE),
# which pipefail counts as a failure.
icon="$(xprop -id "$main" -f _NET_WM_ICON 32c _NET_WM_ICON)"
grep -qE ' 4280246184(,|$)' <<<"$icon"
check "police: the window shows the program's icon" $? "${icon:0:200}"
give_wrong_password police "$main"
xdotool windowactivate --sync "$hint" key Return
wait_gone '提示'
xdotool windowactivate --sync "$prompt" key Escape
wait_gone '请输入管理员密码'
close_with_password police "$main" "$windows_pid"
(exec 3<>"/dev/tcp/127.0.0.1/$police_port") 2>/dev/null
check "police: the service has stopped" "$([ $? -ne 0 ]; echo $?)" "the port still accepts"

# ---- the door lock program ----
free_port doorlock_port
free_port linux_port
options="\r\n[DoorlockOption]\r\nUseNativeDoorlockDb=1\r\nSaveDoorlockRecord=1\r\n"
start_both doorlock ZRD700KDoorlock "[SysOption]\r\nDoorlockPortNo=$doorlock_port$options" \
  "[SysOption]\r\nDoorlockPortNo=$linux_port$options" "$doorlock_port" "$linux_port"
issue() {  # issue IS_COPY
  printf '%s' "<Request type=\"IssueCard\"><RequestID>7</RequestID><RegisterId>R-1</RegisterId><BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>0301</RoomCode><GuestName>张三</GuestName><CheckInDate>2030-05-01</CheckInDate><CheckInTime>14:00:00</CheckInTime><CheckOutDate>2030-05-03</CheckOutDate><CheckOutTime>12:00:00</CheckOutTime><IsCopy>$1</IsCopy></Request>"
}
same_replies "door lock: an issue" "$doorlock_port" "$linux_port" "$(request issue "$(issue 0)")"
grep -q '<ResultCode>200</ResultCode>' "$work/reply-windows"
check "door lock: the card was issued" $? "$(cat "$work/reply-windows")"
same_replies "door lock: a copy" "$doorlock_port" "$linux_port" "$(request copy "$(issue 1)")"
same_replies "door lock: a read" "$doorlock_port" "$linux_port" "$(request read '<Request type="ReadCard"/>')"
same_replies "door lock: a bad request" "$doorlock_port" "$linux_port" "$bad"
# The records' columns but their times of writing, as both programs stored them.
records() {
  sqlite3 "$work/$1/Client.mdb" "SELECT RegisterId, CardNo, RoomNo, CardType, hex(GuestName) FROM T_IssueCardRecord ORDER BY rowid" 2>&1
}
rows=$(records doorlock)
check "door lock: its rows are in Client.mdb as on Linux" \
  "$([ -n "$rows" ] && [ "$(echo "$rows" | wc -l)" = 2 ] && [ "$rows" = "$(records doorlock-linux)" ]; echo $?)" \
  "Windows: $rows; Linux: $(records doorlock-linux)"

main="$(window_named 'TavrinMovo门锁接口')"
check "door lock: the main window is found by its title" $? "no window; the program said: $(cat "$work/doorlock.out")"
journal_lines() { cat "$work/doorlock/encoder.log" 2>/dev/null | wc -l; }
cards_before=$(journal_lines)
xdotool windowactivate --sync "$main" key --clearmodifiers alt+t t
test_dialog="$(window_named '测试')"
check "door lock: the menu opens the Test dialog" $? "no Test dialog"
# The write button's middle, from the dialog's table (424, 248, 75 x 25).
xdotool mousemove --window "$test_dialog" 461 260 click 1
for _ in $(seq 100); do [ "$(journal_lines)" -gt "$cards_before" ] && break; sleep 0.1; done
tail -n1 "$work/doorlock/encoder.log" 2>/dev/null | grep -q '^IssueCard'
check "door lock: the Test dialog writes a card through the virtual encoder" $? \
  "journal: $(tail -n2 "$work/doorlock/encoder.log" 2>/dev/null)"
xdotool windowactivate --sync "$test_dialog" key Escape
wait_gone '测试'
close_with_password doorlock "$main" "$windows_pid"

# ---- the member program ----
free_port member_port
free_port linux_port
start_both member ZRD700KMember "[SysOption]\r\nMemberPortNo=$member_port\r\n" \
  "[SysOption]\r\nMemberPortNo=$linux_port\r\n" "$member_port" "$linux_port"
same_replies "member: a read" "$member_port" "$linux_port" \
  "$(request member-read '<Request type="ReadMemberCard"><RequestID/><RequestFlag>1</RequestFlag><Channel>-1</Channel></Request>')"
grep -q '<ResultCode>200</ResultCode>' "$work/reply-windows"
check "member: the sample card was read" $? "$(cat "$work/reply-windows")"
same_replies "member: a bad request" "$member_port" "$linux_port" "$bad"
main="$(window_named 'TavrinMovo会员卡接口')"
check "member: the main window is found by its title" $? "no window"
close_with_password member "$main" "$windows_pid"

# The PC/SC member-card device through the system's winscard.dll. Without a reader a read fails:
# the reply says so and the log says why (under Wine 8 there is no smart-card service at all).
free_port port
desk member-pcsc "$windows_dist" "[SysOption]\r\nMemberPortNo=$port\r\n[MemberOption]\r\nDevice=pcsc\r\n"
(cd "$work/member-pcsc" && exec "$wine" ./ZRD700KMember.exe >"$work/member-pcsc.out" 2>&1) &
program=$!
pids+=($program)
wait_listening "$port"
check "member on PC/SC: serves its port" $? "$(cat "$work/member-pcsc.out")"
ask "$port" "$work/member-read.request" >"$work/reply-pcsc"
grep -q '<ResultCode>500</ResultCode><ResultMessage>读卡失败</ResultMessage>' "$work/reply-pcsc"
check "member on PC/SC: a read without a reader fails" $? "$(cat "$work/reply-pcsc")"
pcsc_log="$(cat "$work/member-pcsc"/*.LOG 2>/dev/null | iconv -f GB18030 -t UTF-8)"
grep -q '^[0-9: -]*会员卡读写器: ' <<<"$pcsc_log"
check "member on PC/SC: the log says why" $? "$pcsc_log"
close_with_password "member on PC/SC" "$(window_named 'TavrinMovo会员卡接口')" "$program"

# ---- what keeps a program from starting ----
free_port port
desk no-engine "$windows_dist" "[SysOption]\r\nPolicePortNo=$port\r\n"
rm "$work/no-engine/Vexlo.dll"
(cd "$work/no-engine" && exec "$wine" ./ZRD700KPolice.exe >"$work/no-engine.out" 2>&1) &
program=$!
pids+=($program)
wait_ended "$program"
check "without Vexlo.dll the police program does not start" \
  "$([ "$ended" != running ] && [ "$ended" != 0 ]; echo $?)" "status $ended"

# A folder whose name the system's code page cannot write (a Thai letter: neither in Western nor
# in Chinese Windows' code page) is refused with a box and status 1, for every user.
mkdir -p "$work/desk-ก"
desk desk-ก/doorlock "$windows_dist" "[SysOption]\r\nDoorlockPortNo=$port\r\n"
check_refused_start "a folder name the code page cannot write" "$work/desk-ก/doorlock"

# A program in a folder its user cannot write keeps its files in the user's data folder; one that
# cannot make that either shows why and ends.
free_port port
desk read-only "$windows_dist" "[SysOption]\r\nDoorlockPortNo=$port\r\n"
chmod a-w "$work/read-only"
if touch "$work/read-only/probe" 2>/dev/null; then
  rm -f "$work/read-only/probe"
  echo "skipped: a folder it cannot write: $(id -un) writes through permission bits"
else
  printf 'a file, not a folder' >"$work/not-a-folder"
  check_refused_start "a data folder it cannot make" "$work/read-only" LOCALAPPDATA="Z:$work/not-a-folder"
fi
chmod u+w "$work/read-only"

echo "Windows programs under Wine: $passes passed, $failures failed"
[ "$failures" -eq 0 ]

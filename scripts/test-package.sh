#!/usr/bin/env bash
# Tests the packages as a hotel desk and a PMS developer meet them:
# - builds the Debian package and lets lintian check it (no errors allowed);
# - installs it with apt-get, starts the installed police, door lock and member programs as an
#   unprivileged user with a fresh home folder, talks to them with the installed pms_client, and
#   checks that their files went to that user's data folders, for that user only, and nothing
#   was written under /opt/zrd700k;
# - starts a program with HOME unset, with a home folder it cannot write and with a data folder
#   of another user: each ends at once with a clear message and status 1;
# - then removes the package and checks that nothing of it is left;
# - builds the zip of the Windows DLLs and checks its contents;
# - builds the Windows installer and tries it under Wine (tests/desktop/WindowsInstallerOnWine.sh).
# Needs root (apt-get, and switching to the user nobody). Cleans up after itself, also when a
# check fails.
set -euo pipefail
cd "$(dirname "$0")/.."

INSTALL_FOLDER=/opt/zrd700k
TEST_USER=nobody
work=""
installed=0
pids=()

fail() { echo "test-package: FAILED: $*" >&2; exit 1; }
step() { echo "== $*"; }

cleanup() {
  local status=$?
  set +e
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  if [ "$installed" = 1 ]; then apt-get purge -y -qq zrd700k >/dev/null; fi
  [ -n "$work" ] && rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

[ "$(id -u)" = 0 ] || fail "run as root: the test installs the package"
bash scripts/prerequisites.sh
if [ "$(dpkg-query -W -f='${Status}' zrd700k 2>/dev/null)" = "install ok installed" ]; then
  fail "zrd700k is installed on this machine already; the test would replace and remove it"
fi

step "building the Debian package"
deb=$(bash scripts/package.sh | tail -n 1)
[ -f "$deb" ] || fail "no package at $deb"
[ "$(basename "$deb")" = "zrd700k_$(cat VERSION)_amd64.deb" ] || fail "unexpected package name $deb"

step "lintian"
lintian --fail-on error "$deb" || fail "lintian reports errors"

step "installing with apt-get"
installed=1
apt-get install -y -qq "$deb" >/dev/null || fail "apt-get could not install $deb"
for command in zrd700k-police zrd700k-doorlock zrd700k-member pms_client; do
  [ -x "/usr/bin/$command" ] || fail "/usr/bin/$command missing"
done
for file in zrd_store_copy Client.mdb Client.sql Client.pg.sql Client.pg.upgrade-1.sql card.txt document.txt member.txt; do
  [ -f "$INSTALL_FOLDER/$file" ] || fail "$INSTALL_FOLDER/$file missing"
done
# The record store's PostgreSQL client and the PC/SC library come in through the computed Depends.
for library in libpq5 libpcsclite1 libsqlite3-0; do
  dpkg-query -W -f='${Depends}' zrd700k | grep -q "$library" || fail "Depends lacks $library"
done
# The windows draw Chinese text: a CJK font comes with the package.
dpkg-query -W -f='${Depends}' zrd700k | grep -q 'fonts-wqy-microhei | fonts-noto-cjk' || fail "Depends lacks a CJK font"
# The documents the manual page points at, with the links between them.
for doc in README.md docs/protocol.md docs/settings.md docs/running-a-desk.md docs/architecture.md \
           docs/measurements.md docs/web-door.openapi.json; do
  [ -f "/usr/share/doc/zrd700k/$doc" ] || fail "/usr/share/doc/zrd700k/$doc missing"
done
zcat /usr/share/man/man1/zrd700k-police.1.gz | grep -q 'docs/settings.md' || fail "the manual page names no settings document"
for key in PolicePortNo AllowedClients WebOrigins RecordStore Device; do
  zcat /usr/share/man/man1/zrd700k-police.1.gz | grep -q "$key" || fail "the manual page lacks $key"
done
[ -z "$(find "$INSTALL_FOLDER" ! -user root -o ! -group root -o ! -type l -perm /022)" ] ||
  fail "files under $INSTALL_FOLDER not owned by root or writable by others"
grep -qx 'Hidden=true' /etc/xdg/autostart/zrd700k-police.desktop || fail "autostart entry not switched off"
for entry in zrd700k-police zrd700k-doorlock zrd700k-member; do
  grep -qx 'Categories=Office;' "/usr/share/applications/$entry.desktop" || fail "$entry menu entry"
  for size in 16 22 24 32 48 64 128 256; do
    [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/$entry.png" ] || fail "$entry icon at $size"
  done
done

work=$(mktemp -d)
chmod 755 "$work"  # the user reaches its home folder inside
home="$work/home"
mkdir "$home"
chown "$TEST_USER" "$home"
data="$home/.local/share/zrd700k"
before="$work/opt-before"
find "$INSTALL_FOLDER" -printf '%p %s %T@ %m\n' | sort >"$before"

free_port() { perl -MIO::Socket::INET -e 'print IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1:0")->sockport'; }

# A command as the unprivileged user in the fresh home folder, with a bare environment. Each
# program of it replaces the one before (exec), so a started program's id is the one $! gives.
as_user_prefix=(setpriv --reuid="$TEST_USER" --regid=nogroup --clear-groups --reset-env
  env HOME="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen)
as_user() { "${as_user_prefix[@]}" "$@"; }

# Settings the user gives before the first start: a free port. The program reads them from its
# data folder (the installed folder has none), so its answer on that port shows where they came
# from; the start then adds the rest to the folder.
settings() {
  local folder="$data/$1"
  as_user mkdir -p "$folder"
  printf '%s\r\n' "${@:2}" | as_user tee "$folder/Option.ini" >/dev/null
}

start() {
  "${as_user_prefix[@]}" "$1" >"$work/$1.out" 2>&1 &
  pids+=($!)
}

# Sends the request until the program answers (it may still be starting); prints the reply.
exchange() {
  local port=$1 request=$2 reply
  for _ in $(seq 1 300); do
    kill -0 "${pids[-1]}" 2>/dev/null || fail "the program ended: $(cat "$work"/*.out)"
    if reply=$(as_user pms_client --port "$port" "$request" 2>/dev/null) && [ -n "$reply" ]; then
      printf '%s' "$reply"
      return
    fi
    sleep 0.1
  done
  fail "no reply on port $port"
}

stop_last() {
  kill -TERM "${pids[-1]}"
  wait "${pids[-1]}" || fail "the program ended with status $? on SIGTERM"
  unset 'pids[-1]'
}

# Files the program's start put into its data folder, and the day's log with the given entry.
check_data_folder() {
  local folder="$data/$1" entry=$2 log
  for file in Client.mdb card.txt document.txt; do
    [ "$(stat -c %U "$folder/$file" 2>/dev/null)" = "$TEST_USER" ] || fail "$folder/$file missing or not the user's"
  done
  cmp -s "$INSTALL_FOLDER/card.txt" "$folder/card.txt" || fail "$folder/card.txt is not the sample card"
  log="$folder/$(date +%Y%m%d).LOG"
  [ "$(stat -c %U "$log" 2>/dev/null)" = "$TEST_USER" ] || fail "no log $log of the user's"
  iconv -f GB18030 -t UTF-8 "$log" >"$work/log.txt" || fail "$log is not GB18030"
  grep -qF "$entry" "$work/log.txt" || fail "$log lacks \"$entry\": $(cat "$work/log.txt")"
}

step "police program as $TEST_USER"
port=$(free_port)
settings police "[SysOption]" "PolicePortNo=$port"
start zrd700k-police
name=$(sed -n 's/^Name=//p' "$INSTALL_FOLDER/card.txt")
reply=$(exchange "$port" "<GetGuest/>")
case "$reply" in
  *"<Name>$name</Name>"*) ;;
  *) fail "police reply without the sample card's name: $reply" ;;
esac
stop_last
check_data_folder police "<Name>$name</Name>"
[ -f "$data/police/image.bmp" ] || fail "the card photo is not in the police data folder"
# The adapter alone, as a PMS developer tries it: the virtual reader's files and the scan images
# are the police program's, in its data folder.
as_user env -C "$data/police" "$INSTALL_FOLDER/zrd_demo" >"$work/demo.out" || fail "zrd_demo: $(cat "$work/demo.out")"
grep -F "$name" "$work/demo.out" >/dev/null || fail "zrd_demo read no sample card: $(cat "$work/demo.out")"
as_user "$INSTALL_FOLDER/zrd_demo" scan 0 >"$work/scan.out" || fail "zrd_demo scan: $(cat "$work/scan.out")"
grep -F "$data/police//ImgA.bmp" "$work/scan.out" >/dev/null || fail "scan image path: $(cat "$work/scan.out")"
[ -f "$data/police/ImgA.bmp" ] || fail "no scan image in the police data folder"

step "door lock program as $TEST_USER"
port=$(free_port)
settings doorlock "[SysOption]" "DoorlockPortNo=$port" "[DoorlockOption]" "SaveDoorlockRecord=1"
start zrd700k-doorlock
reply=$(exchange "$port" '<Request type="IssueCard"><RequestID/><RegisterId>R-PKG-1</RegisterId><BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>03</RoomCode><GuestName>张三</GuestName><CheckInDate>2024-05-03</CheckInDate><CheckInTime>14:30</CheckInTime><CheckOutDate>2024-05-05</CheckOutDate><CheckOutTime>12:00</CheckOutTime><IsCopy>0</IsCopy></Request>')
case "$reply" in
  *"<ResultCode>200</ResultCode>"*) ;;
  *) fail "door lock issue failed: $reply" ;;
esac
stop_last
check_data_folder doorlock "发卡成功"
row=$(sqlite3 "$data/doorlock/Client.mdb" "SELECT RegisterId, RoomNo, GuestName FROM T_IssueCardRecord")
[ "$row" = "R-PKG-1|010203|张三" ] || fail "door lock record store row: '$row'"

step "member program as $TEST_USER"
port=$(free_port)
settings member "[SysOption]" "MemberPortNo=$port"
start zrd700k-member
reply=$(exchange "$port" '<Request type="ReadMemberCard"><RequestID/><RequestFlag>1</RequestFlag></Request>')
case "$reply" in
  *"<ResultCode>200</ResultCode>"*"<CardNo>123456</CardNo>"*) ;;
  *) fail "member read failed: $reply" ;;
esac
reply=$(exchange "$port" '<Request type="WriteMemberCard"><RequestID/><CardNo>80001234</CardNo><Password>pkg-s3cret</Password><Value3/><Value4/></Request>')
case "$reply" in
  *"<ResultCode>200</ResultCode>"*) ;;
  *) fail "member write failed: $reply" ;;
esac
stop_last
check_data_folder member "<Password>******</Password>"
grep -qF "pkg-s3cret" "$work/log.txt" && fail "the card password is in the member log"
# Every file the programs made is for their user alone.
made=$(find "$data" -type f ! -name Option.ini ! -perm 600 -printf '%p %m\n')
[ -z "$made" ] || fail "files of the data folders that others may use: $made"

# A start that cannot use its data folder: a clear message, status 1, no abort.
refused_start() {
  local expected=$1 status=0
  shift
  timeout 60 setpriv --reuid="$TEST_USER" --regid=nogroup --clear-groups --reset-env \
    env "$@" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen zrd700k-member >"$work/refused.out" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "start with $*: status $status, not 1: $(cat "$work/refused.out")"
  grep -qF "$expected" "$work/refused.out" || fail "start with $*: no \"$expected\": $(cat "$work/refused.out")"
}
step "start-up failures"
refused_start "HOME is not set or not an absolute path" -u HOME -u XDG_DATA_HOME
read_only_home="$work/read-only-home"
mkdir -m 555 "$read_only_home"
refused_start "Cannot make the folder" HOME="$read_only_home"
others_home="$work/others-home"
mkdir -p "$others_home/.local/share/zrd700k/member"
chown -R "$TEST_USER" "$others_home"
chown root "$others_home/.local/share/zrd700k/member"
refused_start "belongs to another user" HOME="$others_home"

step "nothing written under $INSTALL_FOLDER"
find "$INSTALL_FOLDER" -printf '%p %s %T@ %m\n' | sort | diff "$before" - || fail "$INSTALL_FOLDER changed"
# The installed files' contents, the empty Client.mdb among them, against the package's sums.
dpkg --verify zrd700k || fail "dpkg --verify finds changed files"

step "removing the package"
apt-get purge -y -qq zrd700k >/dev/null || fail "apt-get could not remove zrd700k"
installed=0
[ ! -e "$INSTALL_FOLDER" ] || fail "$INSTALL_FOLDER left behind"
[ ! -e /usr/bin/zrd700k-police ] || fail "/usr/bin/zrd700k-police left behind"
[ -d "$data/police" ] || fail "removing the package must leave the users' data folders"

step "zip of the Windows programs and DLLs"
bash scripts/package.sh windows | tee "$work/windows-packages"
zip=$(tail -n 2 "$work/windows-packages" | head -n 1)
msi=$(tail -n 1 "$work/windows-packages")
top=zrd700k-$(cat VERSION)-win64
[ "$(basename "$zip")" = "$top.zip" ] || fail "unexpected zip name $zip"
expected="Client.mdb Client.pg.sql Client.pg.upgrade-1.sql Client.sql README.txt Vexlo.dll ZRD700KDoorlock.exe ZRD700KMember.exe ZRD700KPolice.exe ZRD_700K.def ZRD_700K.dll ZRD_700K.h card.txt document.txt libZRD_700K.dll.a libpq.dll member.txt pms_client.exe zrd_demo.exe zrd_store_copy.exe"
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
want=$(for name in $expected; do echo "$top/$name"; done | sort | tr '\n' ' ')
[ "$listed" = "$want" ] || fail "zip contents: $listed; expected: $want"
[ "$(unzip -p "$zip" "$top/ZRD_700K.dll" 2>/dev/null | head -c 2)" = MZ ] || fail "ZRD_700K.dll is not a Windows program file"
unzip -p "$zip" "$top/README.txt" | grep "LoadLibrary" >/dev/null || fail "README.txt lacks the how-to"
unzip -p "$zip" "$top/README.txt" | grep "AllowedClients" >/dev/null || fail "README.txt lacks who may connect"
unzip -p "$zip" "$top/README.txt" | grep "sslmode=verify-full" >/dev/null || fail "README.txt lacks the shared store over TLS"

step "the Windows installer under Wine"
[ "$(basename "$msi")" = "zrd700k-$(cat VERSION)-x64.msi" ] || fail "unexpected installer name $msi"
bash tests/desktop/WindowsInstallerOnWine.sh build/windows-package "$msi" || fail "the Windows installer's test"

echo "test-package: all checks passed"

#!/usr/bin/env bash
# The Windows installer as a hotel's IT meets it, under 64-bit Wine in a fresh prefix of its own, on
# a real X server (the programs open their windows):
# - the package names its product, version and manufacturer, installs per machine into Program
#   Files only (folders only administrators may change) and sets no permissions of its own;
# - a silent install puts the files into Program Files\ZRD700K, the Start menu entries point at
#   the programs, the uninstaller entry has the version and the police program's icon; the police
#   program started by its entry serves its port, writes its log and keeps its files under
#   %LOCALAPPDATA%\zrd700k\police and writes nothing into its install folder; the door lock program
#   keeps an issue's record on a shared PostgreSQL store of the test's own over TLS
#   (sslmode=verify-full, tests/desktop/PostgresServer.sh); AUTOSTART=1 and
#   AUTOSTART=0 on the installed package add and remove the start at login; a silent uninstall
#   removes the programs, the entries and the uninstaller entry and leaves the data;
# - an upgrade from a package with a lower version replaces it (one product installed after),
#   keeps the police and door lock programs' Option.ini and Client.mdb with its record and the
#   start at login asked for before; installing the package again repairs a removed file and
#   entry; an older package refuses to replace a newer one; a rebuild of the same version replaces
#   the installed one, and AUTOSTART=0 turns the start at login off.
# Usage: WindowsInstallerOnWine.sh BUILD_FOLDER MSI (the windows-package build the package was
# made from, which also makes the lower version's package). Exit 77 (skipped) without Wine, wixl
# or the X tools.
set -uo pipefail

build="$(realpath "$1")"
msi="$(realpath "$2")"
here="$(dirname "$(realpath "$0")")"
version="$(cat "$here/../../VERSION")"
for tool in wixl msiinfo sqlite3 iconv; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
# shellcheck source=DesktopSession.sh
source "$here/DesktopSession.sh"
# The Start menu entries are Windows' alone: Wine makes no menu entries of this machine's for them.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
unset WINEPREFIX  # a fresh prefix of the test's own
# shellcheck source=WineSession.sh
source "$here/WineSession.sh"
# shellcheck source=PostgresServer.sh
source "$here/PostgresServer.sh"

drive_c="$WINEPREFIX/drive_c"
install_folder="$drive_c/Program Files/ZRD700K"
user="$(id -un)"
data="$drive_c/users/$user/AppData/Local/zrd700k"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
installed_files="Client.mdb Client.pg.sql Client.pg.upgrade-1.sql Client.sql README.txt Vexlo.dll ZRD700KDoorlock.exe ZRD700KMember.exe ZRD700KPolice.exe ZRD_700K.dll card.txt document.txt libpq.dll member.txt pms_client.exe zrd_store_copy.exe"
menu_entries="ZRD700K Door lock.lnk|ZRD700K Member.lnk|ZRD700K Police.lnk|ZRD700K README.lnk"

# Runs msiexec with the package and the arguments, its verbose log in $work/NAME.log; prints its status.
msiexec() {  # msiexec NAME ARGUMENTS...
  local name=$1
  shift
  "$wine" msiexec "$@" /qn /l*v "Z:$work/$name.log" >/dev/null 2>&1
  echo $?
}
# A folder as the installer resolved it for this user (its log), in Windows' form, and here.
resolved_folder() {  # resolved_folder PROPERTY LOG
  tr -d '\r' <"$2" | awk -v start="Property(S): $1 = " \
    'index($0, start) == 1 {path = substr($0, length(start) + 1)} END {sub(/\\$/, "", path); print path}'
}
unix_path() { local path="${1#C:\\}"; printf '%s/%s' "$drive_c" "${path//\\//}"; }
# The DisplayVersion of every installed product called ZRD700K, one a line.
installed_versions() {
  "$wine" reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ {name=""} /DisplayName +REG_SZ +ZRD700K$/ {name=1} /DisplayVersion/ && name {print $3}'
}
# The names of the files in a folder, sorted, on one line.
names_in() { ls -1 "$1" 2>/dev/null | sort | tr '\n' '|' | sed 's/|$//'; }
# A file's contents as a .lnk names its target: the local path in its link information.
link_target() { strings -a "$1" | grep -F 'C:\' | tail -n1; }
# Starts a program by its Start menu entry, as a desk does; checks that it serves the port.
start_from_menu() {  # start_from_menu ENTRY PROGRAM PORT
  "$wine" start "$menu_windows\\ZRD700K $1.lnk" >"$work/$2.out" 2>&1
  wait_listening "$3"
  check "$2 from its Start menu entry: serves its port" $? "$(cat "$work/$2.out")"
}
# Ends the program and waits up to 30 s for its port to close.
stop_program() {  # stop_program PROGRAM PORT
  "$wine" taskkill /f /im "$1.exe" >/dev/null 2>&1
  for _ in $(seq 300); do (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null || return 0; sleep 0.1; done
  check "$1 ends" 1 "port $2 still open"
}
# The installed pms_client's reply. The request goes in on standard input: Wine would hand an
# argument over in its code page, which has no Chinese here.
ask() {  # ask PORT REQUEST
  printf '%s' "$2" >"$work/request"
  "$wine" "C:\\Program Files\\ZRD700K\\pms_client.exe" --port "$1" <"$work/request" 2>&1 | tr -d '\r'
}
settings() {  # settings PROGRAM LINES...
  mkdir -p "$data/$1"
  printf '%s\r\n' "${@:2}" >"$data/$1/Option.ini"
}

# ---- the package itself ----
property() { msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' -v key="$1" '$1 == key {print $2}'; }
for pair in "ProductName=ZRD700K" "ProductVersion=$version" "Manufacturer=TavrinMovo" "ALLUSERS=1"; do
  value=$(property "${pair%%=*}")
  check "package: ${pair%%=*}" "$([ "$value" = "${pair#*=}" ]; echo $?)" "'$value'"
done
msiinfo suminfo "$msi" >"$work/suminfo"
grep -q '^Author: TavrinMovo$' "$work/suminfo" && grep -q "^Subject: ZRD700K $version:" "$work/suminfo" &&
  grep -q '^Template: x64;' "$work/suminfo"
check "package: its summary names the manufacturer, version and 64-bit Windows" $? "$(cat "$work/suminfo")"
# Only administrators may change Program Files, the common Start menu and Startup folders; a
# package that set permissions of its own would do it in these tables.
msiinfo tables "$msi" | grep -qxE 'LockPermissions|MsiLockPermissionsEx'
check "package: sets no permissions of its own" "$([ $? = 1 ]; echo $?)" "$(msiinfo tables "$msi" | tr '\n' ' ')"
folders=$(msiinfo export "$msi" Component | tr -d '\r' | tail -n +4 | cut -f3 | sort -u | tr '\n' ' ')
check "package: components only in the install, Start menu and Startup folders" \
  "$([ "$folders" = "INSTALLFOLDER MenuFolder StartupFolder " ]; echo $?)" "$folders"
install_parent=$(msiinfo export "$msi" Directory | tr -d '\r' | awk -F'\t' '$1 == "INSTALLFOLDER" {print $2}')
check "package: the install folder lies in the 64-bit Program Files" \
  "$([ "$install_parent" = ProgramFiles64Folder ]; echo $?)" "$install_parent"

# ---- a silent install into the fresh prefix ----
status=$(msiexec install /i "Z:$msi")
check "install: msiexec /qn succeeds" "$status" "status $status; $(tail -n 5 "$work/install.log")"
check "install: the files in Program Files\\ZRD700K" \
  "$([ "$(names_in "$install_folder")" = "$(echo "$installed_files" | tr ' ' '\n' | sort | tr '\n' '|' | sed 's/|$//')" ]; echo $?)" \
  "$(names_in "$install_folder")"
for name in ZRD700KPolice.exe ZRD_700K.dll Vexlo.dll card.txt; do
  cmp -s "$build/dist/$name" "$install_folder/$name"
  check "install: $name is the build's" $? "differs"
done
menu_windows="$(resolved_folder ProgramMenuFolder "$work/install.log")\\ZRD700K"
menu="$(unix_path "$menu_windows")"
check "install: the Start menu entries" "$([ "$(names_in "$menu")" = "$menu_entries" ]; echo $?)" "$menu: $(names_in "$menu")"
for pair in "Police:ZRD700KPolice.exe" "Door lock:ZRD700KDoorlock.exe" "Member:ZRD700KMember.exe" "README:README.txt"; do
  target=$(link_target "$menu/ZRD700K ${pair%%:*}.lnk")
  check "install: the entry ${pair%%:*} points at its file" \
    "$([ "$target" = "C:\\Program Files\\ZRD700K\\${pair#*:}" ]; echo $?)" "'$target'"
done
startup="$(unix_path "$(resolved_folder StartupFolder "$work/install.log")")"
check "install: no start at login unless asked" "$([ ! -e "$startup/ZRD700K Police.lnk" ]; echo $?)" "$(names_in "$startup")"
check "install: the uninstaller entry has the version" "$([ "$(installed_versions)" = "$version" ]; echo $?)" "'$(installed_versions)'"
# The entry's icon, kept by Windows Installer in its own folder for the product.
entry_icon=$(find "$drive_c/windows/Installer" -name zrd700k.ico | head -n1)
cmp -s "$here/../../packaging/icons/zrd700k-police.ico" "$entry_icon"
check "install: the uninstaller entry has the police program's icon" $? "'$entry_icon'"

find "$install_folder" -printf '%p %s %T@\n' | sort >"$work/install-folder-before"
free_port port
settings police "[SysOption]" "PolicePortNo=$port"
start_from_menu Police ZRD700KPolice "$port"
reply=$(ask "$port" "<GetGuest/>")
name=$(sed -n 's/^Name=//p' "$install_folder/card.txt" | tr -d '\r')
case "$reply" in *"<Name>$name</Name>"*) true ;; *) false ;; esac
check "police from Program Files: the sample card's reply" $? "${reply:0:300}"
stop_program ZRD700KPolice "$port"
log="$data/police/$(date +%Y%m%d).LOG"
# Converted whole, then searched: grep -q ending a pipe early would fail it under pipefail.
grep -qF "<Name>$name</Name>" <<<"$(iconv -f GB18030 -t UTF-8 "$log" 2>/dev/null)"
check "police from Program Files: its log under %LOCALAPPDATA%\\zrd700k\\police" $? "$(names_in "$data/police")"
for file in Client.mdb card.txt image.bmp; do
  [ -f "$data/police/$file" ]
  check "police from Program Files: $file in its data folder" $? "$(names_in "$data/police")"
done
find "$install_folder" -printf '%p %s %T@\n' | sort | diff -q "$work/install-folder-before" - >/dev/null
check "police from Program Files: nothing written into its install folder" $? "$(names_in "$install_folder")"

# The installed door lock program on a shared store, over TLS with the server's root certificate.
start_postgres
store_database tls
free_port port
settings doorlock "[SysOption]" "DoorlockPortNo=$port" "[DoorlockOption]" "SaveDoorlockRecord=1" \
  "RecordStore=$(store tls) sslmode=verify-full sslrootcert=Z:$work/root.crt"
start_from_menu "Door lock" ZRD700KDoorlock "$port"
reply=$(ask "$port" '<Request type="IssueCard"><RequestID/><RegisterId>R-MSI-PG</RegisterId><BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>04</RoomCode><GuestName>张三</GuestName><CheckInDate>2024-05-03</CheckInDate><CheckInTime>14:30</CheckInTime><CheckOutDate>2024-05-05</CheckOutDate><CheckOutTime>12:00</CheckOutTime><IsCopy>0</IsCopy></Request>')
case "$reply" in *"<ResultCode>200</ResultCode>"*) true ;; *) false ;; esac
check "door lock from Program Files: an issue on the shared store" $? "${reply:0:300}"
for _ in $(seq 300); do [ -n "$(sql tls "select 1 from T_IssueCardRecord")" ] && break; sleep 0.1; done
row=$(sql tls "select RegisterId, RoomNo, GuestName from T_IssueCardRecord")
check "door lock from Program Files: the record is on the server, over TLS" \
  "$([ "$row" = "R-MSI-PG|010204|张三" ]; echo $?)" "'$row'; the log: $(cat "$data/doorlock"/*.LOG 2>/dev/null | iconv -f GB18030 -t UTF-8)"
stop_program ZRD700KDoorlock "$port"
rm -rf "$data/doorlock"

status=$(msiexec autostart-on /i "Z:$msi" AUTOSTART=1)
check "installed: AUTOSTART=1 adds the start at login" \
  "$([ "$status" = 0 ] && [ "$(link_target "$startup/ZRD700K Police.lnk")" = 'C:\Program Files\ZRD700K\ZRD700KPolice.exe' ]; echo $?)" \
  "status $status; $(names_in "$startup")"
status=$(msiexec autostart-off /i "Z:$msi" AUTOSTART=0)
check "installed: AUTOSTART=0 removes it" "$([ "$status" = 0 ] && [ ! -e "$startup/ZRD700K Police.lnk" ]; echo $?)" \
  "status $status; $(names_in "$startup")"

status=$(msiexec uninstall /x "Z:$msi")
check "uninstall: msiexec /qn succeeds" "$status" "status $status"
check "uninstall: the programs are gone" "$([ ! -e "$install_folder" ]; echo $?)" "$(names_in "$install_folder")"
check "uninstall: the Start menu entries are gone" "$([ ! -e "$menu" ]; echo $?)" "$(names_in "$menu")"
check "uninstall: the uninstaller entry is gone" "$([ -z "$(installed_versions)" ] && [ ! -e "$entry_icon" ]; echo $?)" \
  "'$(installed_versions)'; $entry_icon"
[ -f "$log" ] && [ -f "$data/police/Option.ini" ] && [ -f "$data/police/Client.mdb" ]
check "uninstall: the data stays" $? "$(names_in "$data/police")"
rm -rf "$data"

# ---- an upgrade from a lower version, with the start at login asked for ----
old_msi="$work/zrd700k-0.1.0-x64.msi"
bash "$here/../../packaging/windows/make-msi.sh" "$build" 0.1.0 "$old_msi" >"$work/make-old.out" 2>&1
check "upgrade: the lower version's package is made" $? "$(cat "$work/make-old.out")"
status=$(msiexec old /i "Z:$old_msi" AUTOSTART=1)
check "upgrade: the lower version installs with AUTOSTART=1" "$status" "status $status"
check "upgrade: AUTOSTART=1 adds the start at login" \
  "$([ "$(link_target "$startup/ZRD700K Police.lnk")" = 'C:\Program Files\ZRD700K\ZRD700KPolice.exe' ]; echo $?)" \
  "$(names_in "$startup")"

free_port police_port
settings police "[SysOption]" "PolicePortNo=$police_port"
start_from_menu Police ZRD700KPolice "$police_port"
ask "$police_port" "<GetGuest/>" >/dev/null
stop_program ZRD700KPolice "$police_port"
free_port doorlock_port
settings doorlock "[SysOption]" "DoorlockPortNo=$doorlock_port" "[DoorlockOption]" "SaveDoorlockRecord=1"
start_from_menu "Door lock" ZRD700KDoorlock "$doorlock_port"
reply=$(ask "$doorlock_port" '<Request type="IssueCard"><RequestID/><RegisterId>R-MSI-1</RegisterId><BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>03</RoomCode><GuestName>张三</GuestName><CheckInDate>2024-05-03</CheckInDate><CheckInTime>14:30</CheckInTime><CheckOutDate>2024-05-05</CheckOutDate><CheckOutTime>12:00</CheckOutTime><IsCopy>0</IsCopy></Request>')
case "$reply" in *"<ResultCode>200</ResultCode>"*) true ;; *) false ;; esac
check "upgrade: the door lock issues a card before" $? "${reply:0:300}"
stop_program ZRD700KDoorlock "$doorlock_port"
(cd "$data" && sha256sum police/Option.ini police/Client.mdb doorlock/Option.ini doorlock/Client.mdb) >"$work/data-before"

status=$(msiexec upgrade /i "Z:$msi")
check "upgrade: msiexec /qn succeeds" "$status" "status $status; $(tail -n 5 "$work/upgrade.log")"
check "upgrade: one product, of the new version" "$([ "$(installed_versions)" = "$version" ]; echo $?)" "'$(installed_versions)'"
(cd "$data" && sha256sum -c --quiet "$work/data-before") >"$work/data-check" 2>&1
check "upgrade: Option.ini and Client.mdb stay as they were" $? "$(cat "$work/data-check")"
row=$(sqlite3 "$data/doorlock/Client.mdb" "SELECT RegisterId, RoomNo, GuestName FROM T_IssueCardRecord")
check "upgrade: the door lock's record is kept" "$([ "$row" = "R-MSI-1|010203|张三" ]; echo $?)" "'$row'"
check "upgrade: the start at login is kept" "$([ -e "$startup/ZRD700K Police.lnk" ]; echo $?)" "$(names_in "$startup")"
start_from_menu Police ZRD700KPolice "$police_port"
stop_program ZRD700KPolice "$police_port"

rm "$install_folder/ZRD_700K.dll" "$menu/ZRD700K Member.lnk"
status=$(msiexec repair /i "Z:$msi")
check "repair: installing the same package again succeeds" "$status" "status $status"
cmp -s "$build/dist/ZRD_700K.dll" "$install_folder/ZRD_700K.dll" && [ -e "$menu/ZRD700K Member.lnk" ]
check "repair: the removed file and entry are back" $? "$(names_in "$install_folder"); $(names_in "$menu")"

status=$(msiexec downgrade /i "Z:$old_msi")
check "downgrade: refused" "$([ "$status" != 0 ]; echo $?)" "status 0"
grep -q '^Property(S): NEWERVERSIONFOUND = {' "$work/downgrade.log"
check "downgrade: refused for the newer version it found" $? "$(tail -n 5 "$work/downgrade.log")"
check "downgrade: the newer version stays" "$([ "$(installed_versions)" = "$version" ]; echo $?)" "'$(installed_versions)'"

rebuilt_msi="$work/zrd700k-rebuilt-x64.msi"
bash "$here/../../packaging/windows/make-msi.sh" "$build" "$version" "$rebuilt_msi" >"$work/make-rebuilt.out" 2>&1
status=$(msiexec rebuilt /i "Z:$rebuilt_msi" AUTOSTART=0)
check "rebuild: the same version built again replaces the installed one" \
  "$([ "$status" = 0 ] && [ "$(installed_versions)" = "$version" ]; echo $?)" "status $status; '$(installed_versions)'"
check "rebuild: AUTOSTART=0 turns the start at login off" "$([ ! -e "$startup/ZRD700K Police.lnk" ]; echo $?)" \
  "$(names_in "$startup")"

status=$(msiexec last-uninstall /x "Z:$rebuilt_msi")
[ "$status" = 0 ] && [ ! -e "$install_folder" ] && [ -z "$(installed_versions)" ]
check "last uninstall: nothing of the package is left" $? "status $status; $(names_in "$install_folder")"
(cd "$data" && sha256sum -c --quiet "$work/data-before") >"$work/data-check" 2>&1
check "last uninstall: the data stays" $? "$(cat "$work/data-check")"

echo "Windows installer under Wine: $passes passed, $failures failed"
[ "$failures" -eq 0 ]

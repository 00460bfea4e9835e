# 64-bit Wine on the desktop of DesktopSession.sh (source that first): $wine, a prefix (the one in
# WINEPREFIX, kept for a whole run, or one of the test's own) whose wineserver ends with the test,
# started before the test so that its first start keeps no test output open, with Chinese fonts
# for the dialogs; and what the tests of the programs under it share: free ports, waiting for a
# port and for a program's end. Exits 77 (skipped) without 64-bit Wine.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "skipped: 64-bit Wine is not installed"; exit 77; }

export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$work/prefix}"
stop_wine() { WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null; cleanup; }
# A prefix kept for the run: the test's programs end with it, and so does its wineserver, whose
# desktop draws on this test's X server and would leave the next test's windows unseen.
end_session() { cleanup; wineserver -w; }
if [ "$WINEPREFIX" = "$work/prefix" ]; then trap stop_wine EXIT; else trap end_session EXIT; fi
"$wine" cmd /c exit >"$work/wine-init.log" 2>&1
# Wine shows Chinese as boxes until its dialog fonts link to a face that has it (Windows links
# its own).
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI" "MS Sans Serif"; do
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" \
    /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1
done
for face in "宋体" "SimSun"; do
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v "$face" \
    /t REG_SZ /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
done

# Sets the variable named $1 to a port nothing listens on now, from below the range the system
# hands out on its own; each call gives another (not in a subshell, which would forget it).
next_port=$((20000 + RANDOM % 10000))
free_port() {
  while (exec 3<>"/dev/tcp/127.0.0.1/$next_port") 2>/dev/null; do next_port=$((next_port + 1)); done
  printf -v "$1" '%s' "$next_port"
  next_port=$((next_port + 1))
}
# Waits up to 60 s for the port to accept connections.
wait_listening() {
  for _ in $(seq 600); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
# Waits up to 30 s for the process to end; its status in $ended.
wait_ended() {
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then ended=running; else wait "$1"; ended=$?; fi
}

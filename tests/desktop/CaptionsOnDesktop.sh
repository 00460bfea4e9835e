#!/usr/bin/env bash
# The police program on a real X server with a window manager (Xvfb and openbox): the captions
# the desktop shows are exactly the program's own, and the dialogs have a dialog border (no
# minimise or maximise). Usage: CaptionsOnDesktop.sh DIST_DIR. Exit 77 (skipped) without the
# X tools.
set -uo pipefail

dist="$1"
# shellcheck source=DesktopSession.sh
source "$(dirname "$0")/DesktopSession.sh"

cp -a "$dist"/ZRD700KPolice "$dist"/libZRD_700K.so* "$dist"/libVexlo.so "$dist"/card.txt "$work"/
printf '[SysOption]\r\nPolicePortNo=0\r\n' > "$work/Option.ini"

# A dialog border as the program asks the window manager for it: a dialog window whose Motif
# hints allow neither minimising nor maximising, as function or as button. (openbox honours the
# window type and a fixed size but keeps its own minimise button whatever the hints say.)
has_dialog_border() {
  xprop -id "$1" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG || return 1
  local hints functions decorations
  hints="$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = //p')"
  IFS=', ' read -r _ functions decorations _ <<<"$hints"
  [ -n "$decorations" ] || return 1
  # Functions: all 0x01, minimise 0x08, maximise 0x10; decorations: all 0x01, minimise 0x20,
  # maximise 0x40.
  (( (functions & 0x19) == 0 && (decorations & 0x61) == 0 ))
}
border() { xprop -id "$1" _NET_WM_WINDOW_TYPE _MOTIF_WM_HINTS; }

(cd "$work" && QT_QPA_PLATFORM=xcb exec ./ZRD700KPolice >"$work/program.log" 2>&1) &
program=$!
pids+=($program)

main="$(window_named 'TavrinMovo')"
check "main window shown" $? "no main window; program said: $(cat "$work/program.log")"
check "main window caption" "$([ "$(caption "$main")" = "TavrinMovo公安接口" ]; echo $?)" "got '$(caption "$main")'"

xdotool windowactivate --sync "$main" key --clearmodifiers alt+h a
about="$(window_named '关于')"
check "About box shown" $? "no About box"
check "About box caption" "$([ "$(caption "$about")" = "关于 TavrinMovo公安接口" ]; echo $?)" "got '$(caption "$about")'"
has_dialog_border "$about"; check "About box border" $? "$(border "$about")"
xdotool windowactivate --sync "$about" key Return

give_wrong_password "options" "$main"
check "password prompt caption" "$([ "$(caption "$prompt")" = "请输入管理员密码" ]; echo $?)" "got '$(caption "$prompt")'"
has_dialog_border "$prompt"; check "password prompt border" $? "$(border "$prompt")"
check "message box caption" "$([ "$(caption "$hint")" = "提示" ]; echo $?)" "got '$(caption "$hint")'"
xdotool windowactivate --sync "$hint" key Return
xdotool windowactivate --sync "$prompt" key Escape

kill -TERM "$program"
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null
check "program ends on SIGTERM" "$([ $? -ne 0 ]; echo $?)" "still running"

echo "desktop captions: $passes passed, $failures failed"
[ "$failures" -eq 0 ]

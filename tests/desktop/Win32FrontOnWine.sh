#!/usr/bin/env bash
# The Win32 front under 64-bit Wine on a real X server with a window manager: the main window is
# found by its title, the menu opens the administrator password prompt, a wrong password gives
# the "提示" box and keeps the prompt open, the right one opens the reader options, and closing
# the window asks for the password (Cancel keeps it, the password ends the program).
# Usage: Win32FrontOnWine.sh DEMO_EXE. Exit 77 (skipped) without Wine or the X tools. A
# WINEPREFIX from the environment is used as it is (one prefix kept for a whole run starts
# faster); without one a prefix of the test's own is made.
set -uo pipefail

demo="$1"
# shellcheck source=DesktopSession.sh
source "$(dirname "$0")/DesktopSession.sh"
# shellcheck source=WineSession.sh
source "$(dirname "$0")/WineSession.sh"

"$wine" "$demo" police >"$work/program.log" 2>&1 &
program=$!
pids+=($program)

main="$(window_named 'TavrinMovo')"
check "main window shown" $? "no main window; program said: $(cat "$work/program.log")"
check "main window caption" "$([ "$(caption "$main")" = "TavrinMovo公安接口" ]; echo $?)" "got '$(caption "$main")'"

give_wrong_password "options" "$main"
check "message box caption" "$([ "$(caption "$hint")" = "提示" ]; echo $?)" "got '$(caption "$hint")'"
xdotool windowactivate --sync "$hint" key Return
wait_gone '提示'
check "message box closes" $? "still shown"
gone '请输入管理员密码'
check "prompt stays open after a wrong password" "$([ $? -ne 0 ]; echo $?)" "prompt closed"

xdotool windowactivate --sync "$prompt" key ctrl+a BackSpace type qorvex
xdotool key Return
options="$(window_named 'VarselZRD700K')"
check "right password opens the reader options" $? "no options dialog"
check "options caption" "$([ "$(caption "$options")" = "VarselZRD700K读卡接口" ]; echo $?)" "got '$(caption "$options")'"
xdotool windowactivate --sync "$options" key Escape
wait_gone 'VarselZRD700K'
check "Esc closes the options" $? "still shown"

xdotool windowactivate --sync "$main" key --clearmodifiers alt+f x
prompt="$(window_named '请输入管理员密码')"
check "Exit asks for the password" $? "no password prompt"
xdotool windowactivate --sync "$prompt" key Escape
wait_gone '请输入管理员密码'
kill -0 "$program" 2>/dev/null
check "Cancel keeps the program running" $? "program ended"

xdotool windowactivate --sync "$main" key --clearmodifiers alt+f x
prompt="$(window_named '请输入管理员密码')"
xdotool windowactivate --sync "$prompt" type qorvex
xdotool key Return
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null
check "the password ends the program" "$([ $? -ne 0 ]; echo $?)" "still running"

echo "Win32 front under Wine: $passes passed, $failures failed"
[ "$failures" -eq 0 ]

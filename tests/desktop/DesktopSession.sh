# A desktop for the window tests: a temporary folder ($work), an X server (Xvfb) with a window
# manager (openbox) on a display of its own, check() to count the results and window_named() to
# find a window by the start of its caption. Sourced by the tests; needs Xvfb, openbox, xprop and
# xdotool. Every process a test adds to pids ends with it.
for tool in Xvfb openbox xprop xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
# Up to 60 s each for the X server and the window manager: a loaded machine starts them slowly.
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
# The window manager is up once it names its check window on the root window. A window manager
# that did not come up is started once more; without one, no check below could mean anything.
wm_up() {
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
for attempt in 1 2; do
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  pids+=($wm)
  wm_up "$wm" && break
  echo "openbox did not come up (attempt $attempt); it said:"
  cat "$work/openbox.log"
  kill "$wm" 2>/dev/null
  [ "$attempt" = 2 ] && exit 1
done

failures=0
passes=0
check() {  # check NAME CONDITION-RESULT MESSAGE
  if [ "$2" = 0 ]; then passes=$((passes + 1)); else failures=$((failures + 1)); echo "FAILED: $1: $3"; fi
}

# The window whose caption starts with $1, waiting up to 60 s (a first start builds the font
# cache); prints its id.
window_named() {
  for _ in $(seq 600); do
    local id
    id="$(xdotool search --onlyvisible --name "^$1" 2>/dev/null | tail -n1)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Whether no window's caption starts with $1 now; wait_gone waits up to 10 s for that.
gone() { ! xdotool search --onlyvisible --name "^$1" >/dev/null 2>&1; }
wait_gone() { for _ in $(seq 100); do gone "$1" && return 0; sleep 0.1; done; return 1; }
caption() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
# Opens the options from the main window's menu (工具, 选项) and gives the password prompt a wrong
# password: checks, named after WHAT, that the prompt and then the message box appear, and leaves
# their windows in $prompt and $hint.
give_wrong_password() {  # give_wrong_password WHAT MAIN_WINDOW
  xdotool windowactivate --sync "$2" key --clearmodifiers alt+t o
  prompt="$(window_named '请输入管理员密码')"
  check "$1: the menu opens the password prompt" $? "no password prompt"
  xdotool windowactivate --sync "$prompt" type wrong
  xdotool key Return
  hint="$(window_named '提示')"
  check "$1: a wrong password gives the message box" $? "no message box"
}

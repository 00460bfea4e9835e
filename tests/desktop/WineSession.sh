# 64-bit Wine on the desktop of DesktopSession.sh (source that first): $wine, a prefix (the one in
# WINEPREFIX, kept for a whole run, or one of the test's own, ended with the test), started before
# the test so that its first start keeps no test output open, with Chinese fonts for the dialogs.
# Exits 77 (skipped) without 64-bit Wine.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "skipped: 64-bit Wine is not installed"; exit 77; }

export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$work/prefix}"
stop_wine() { WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null; cleanup; }
[ "$WINEPREFIX" = "$work/prefix" ] && trap stop_wine EXIT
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

#!/bin/bash
# The installer as a user runs it, under Wine on a display of its own: Enter
# on each page installs into a folder of the test's own, and the last page's
# "运行 Tessaly" (ticked) starts the window; then the uninstaller takes it
# all away again.
#   installer_finish_test.sh WINE_WINDOW_RUN WINE_DIR SETUP.exe
set -u
window_run=$1
wine_dir=$2
setup=$3
if [ ! -f "$setup" ]; then
  echo "skipped: no installer was built (makensis missing)"
  exit 77
fi
for tool in xdotool Xvfb; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
target="$work/installed"
result="$work/result"
# /D takes a Windows path and must come last; Z: is the root of this system.
driver='
  found=
  for _ in $(seq 40); do
    if xdotool search --onlyvisible --name "^Tessaly \$" >/dev/null 2>&1; then found=1; break; fi
    if xdotool search --onlyvisible --name "^Tessaly [0-9]" >/dev/null 2>&1; then xdotool key Return; fi
    sleep 1.5
  done
  [ -n "$found" ] && echo started >"'"$result"'"
  [ -n "$found" ] && xdotool key Escape
  sleep 2
  wine "'"$target"'/uninstall.exe" /S "_?=Z:'"${target//\//\\}"'" >/dev/null 2>&1
'
"$window_run" "$wine_dir" --driver "$driver" "$setup" "/D=Z:${target//\//\\}"
status=0
if [ "$(cat "$result" 2>/dev/null)" != started ]; then
  echo "FAIL: the installer's last page did not start Tessaly"
  status=1
fi
[ -f "$target/tessaly.exe" ] && { echo "FAIL: the uninstaller left tessaly.exe"; status=1; }
common="$wine_dir/base/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tessaly/Tessaly.lnk"
[ -e "$common" ] && { echo "FAIL: the uninstaller left $common"; rm -f "$common"; status=1; }
[ "$status" -eq 0 ] && echo "the installer's last page started Tessaly"
exit $status

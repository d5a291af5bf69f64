#!/bin/sh
# Runs a Windows window program under Wine on a virtual display of its own:
#   wine-window-run.sh DIR PROGRAM.exe [ARGUMENTS...]
#   wine-window-run.sh DIR --driver 'COMMAND' PROGRAM.exe [ARGUMENTS...]
# With --driver the program runs in the background while COMMAND (a shell
# command, with DISPLAY set) acts on it; the run ends when COMMAND does.
#
# DIR is the build's Wine directory (tools/wine-run.sh makes DIR/base). The
# window programs get DIR/window, a light prefix over the base's drive C,
# set up once as a desktop needs it without a window manager: Wine draws the
# window frames itself (X11 Driver\Decorated), the caption buttons' font
# (marlett) and tahoma are in the prefix's font folder, and the faces the
# program asks for ("宋体", "微软雅黑") stand for the fonts that the Linux
# program uses in their place, as on a Western Windows with East Asian fonts
# linked to the interface font. TESSALY_WINE_LOCALE chooses the locale Wine
# runs in (C.UTF-8 by default, so code page 1252; zh_CN.UTF-8 gives 936, made
# into DIR/locale when the system lacks it).
set -eu
here=$(dirname "$(realpath "$0")")
dir=$(realpath -m "$1")
shift
driver=
if [ "${1:-}" = --driver ]; then
  driver=$2
  shift 2
fi
. "$(dirname "$(realpath "$0")")/wine-base.sh"

locale=${TESSALY_WINE_LOCALE:-C.UTF-8}
if [ "$locale" != C.UTF-8 ] && ! locale -a 2>/dev/null | grep -qix "$(echo "$locale" | sed 's/UTF-8/utf8/')"; then
  (
    flock -w 120 9
    if [ ! -d "$dir/locale/$locale" ]; then
      mkdir -p "$dir/locale"
      localedef -i "${locale%%.*}" -f UTF-8 "$dir/locale/$locale" >/dev/null 2>&1 || true
    fi
  ) 9>"$dir/locale.lock"
  export LOCPATH="$dir/locale"
fi
export LC_ALL="$locale"

prefix="$dir/window"
if [ ! -f "$prefix/.tessaly-ready" ]; then
  (
    flock -w 120 9
    if [ ! -f "$prefix/.tessaly-ready" ]; then
      rm -rf "$prefix"
      mkdir -p "$prefix"
      cp -a "$base/dosdevices" "$base"/*.reg "$base/.update-timestamp" "$prefix/"
      ln -s "$base/drive_c" "$prefix/drive_c"
      for f in marlett.ttf tahoma.ttf tahomabd.ttf; do
        [ -f "/usr/share/wine/fonts/$f" ] && cp -n "/usr/share/wine/fonts/$f" "$base/drive_c/windows/Fonts/" || true
      done
      reg="$prefix/window-settings.reg"
      printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
        '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Decorated"="N"' '' \
        '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]' \
        '"宋体"="AR PL UMing CN"' '"微软雅黑"="WenQuanYi Micro Hei"' '' \
        '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]' \
        '"Tahoma"=hex(7):77,00,71,00,79,00,2d,00,6d,00,69,00,63,00,72,00,6f,00,68,00,65,00,69,00,2e,00,74,00,74,00,63,00,2c,00,57,00,65,00,6e,00,51,00,75,00,61,00,6e,00,59,00,69,00,20,00,4d,00,69,00,63,00,72,00,6f,00,20,00,48,00,65,00,69,00,00,00,00,00' \
        '' | iconv -f UTF-8 -t UTF-16 > "$reg.utf16"
      WINEPREFIX="$prefix" wine regedit /S "$reg.utf16" >/dev/null 2>&1
      WINEPREFIX="$prefix" wineserver -w
      touch "$prefix/.tessaly-ready"
    fi
  ) 9>"$dir/window.lock"
fi

# Each run gets a copy of it, and so a wineserver of its own: windows of one
# wineserver share one desktop, with one foreground window and one input
# queue for SendInput, so two runs side by side would type into each other.
run="$dir/window-run-$$"
rm -rf "$run"
mkdir -p "$run"
cp -a "$prefix/dosdevices" "$prefix"/*.reg "$prefix/.update-timestamp" "$run/"
ln -s "$base/drive_c" "$run/drive_c"
export WINEPREFIX="$run"
cleanup() {
  # This run's own wineserver and what it still serves, its display, then
  # its prefix.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  [ -n "${numfile:-}" ] && rm -f "$numfile"
  rm -rf "$run"
}
trap cleanup EXIT INT TERM

# Listing a test program's tests needs no display.
case " $* " in
  *" --gtest_list_tests "*) wine "$@"; exit $? ;;
esac

# Xvfb picks a free display itself, so that runs started together never
# take the same one. TESSALY_XVFB_SCREEN gives a picture more room.
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${TESSALY_XVFB_SCREEN:-1280x800x24}" -dpi 96 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do [ -s "$numfile" ] && break; sleep 0.05; done
[ -s "$numfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$numfile")"
status=0
if [ -n "$driver" ]; then
  wine "$@" &
  sh -c "$driver" || status=$?
else
  wine "$@" || status=$?
fi
exit $status

#!/bin/bash
# The Windows package as a user gets it: the zip holds exactly the programs,
# the README and the licence; the installer, run silently under Wine, puts
# them into the folder asked for, the installed console runs, and the
# uninstaller takes everything away again.
#   package_test.sh WINE_RUN WINE_DIR PACKAGE_DIR NAME
set -euo pipefail
wine_run=$1
wine_dir=$2
package_dir=$3
name=$4
zip="$package_dir/$name.zip"
setup="$package_dir/$name-setup.exe"
if [ ! -f "$zip" ]; then
  echo "skipped: no package at $zip (build the windows-package target first)"
  exit 77
fi
fail() { echo "FAIL: $*"; exit 1; }

listing=$(cmake -E tar tf "$zip" | sort)
expected="$name/
$name/LICENSE.txt
$name/README.txt
$name/tessaly-console.exe"
if [ -n "$(cmake -E tar tf "$zip" | grep -x "$name/tessaly.exe" || true)" ]; then
  expected=$(printf '%s\n%s' "$expected" "$name/tessaly.exe" | sort)
fi
[ "$listing" = "$expected" ] || fail "zip holds:"$'\n'"$listing"$'\n'"expected:"$'\n'"$expected"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip")
file "$work/$name/tessaly-console.exe" | grep -q 'PE32 executable (console) Intel 80386' ||
  fail "not a 32-bit console program: $(file "$work/$name/tessaly-console.exe")"
grep -q $'\r$' "$work/$name/README.txt" || fail "README.txt has no Windows line ends"
# Written for Windows users: no Linux commands, no pictures that the zip
# does not hold.
for linux in 'apt' 'bash ' 'sudo' '](docs/' '.png'; do
  ! grep -qF -- "$linux" "$work/$name/README.txt" || fail "README.txt speaks of '$linux'"
done
grep -qF 'tessaly-console -n 10 HOST' "$work/$name/README.txt" || fail "README.txt lacks the console's Windows spelling"
# What a user of the window needs to find: the graph and its key, what Esc
# does on an idle window, and how -t paces.
for needed in 'Ctrl+G' '响应时间图' 'Esc closes the window' 'once a second'; do
  grep -qF -- "$needed" "$work/$name/README.txt" || fail "README.txt does not say '$needed'"
done
version=$("$wine_run" "$wine_dir" "$work/$name/tessaly-console.exe" --version | tr -d '\r')
[ "$version" = "tessaly-console (Tessaly) 1.0.0.1" ] || fail "--version says: $version"

if [ ! -f "$setup" ]; then
  echo "no installer was built (makensis missing): the zip alone was checked"
  exit 0
fi
target="$work/installed"
# /D takes a Windows path and must come last; Z: is the root of this system.
"$wine_run" "$wine_dir" "$setup" /S "/D=Z:${target//\//\\}"
for f in tessaly-console.exe README.txt LICENSE.txt uninstall.exe; do
  [ -f "$target/$f" ] || fail "the installer did not install $f"
done
version=$("$wine_run" "$wine_dir" "$target/tessaly-console.exe" --version | tr -d '\r')
[ "$version" = "tessaly-console (Tessaly) 1.0.0.1" ] || fail "installed --version says: $version"
# The installed-programs entry: the program's icon and its size in KB.
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaly'
entry=$("$wine_run" "$wine_dir" reg query "$key" 2>/dev/null | tr -d '\r')
printf '%s\n' "$entry" | grep -q 'DisplayIcon.*tessaly.*\.exe,0' || fail "no DisplayIcon in:"$'\n'"$entry"
size=$(printf '%s\n' "$entry" | sed -n 's/.*EstimatedSize[[:space:]]*REG_DWORD[[:space:]]*0x\([0-9a-fA-F]*\).*/\1/p')
[ -n "$size" ] && [ $((16#$size)) -gt 0 ] || fail "no EstimatedSize in:"$'\n'"$entry"
# The Start menu entry is every user's, not the installing user's.
common="$wine_dir/base/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tessaly/Tessaly.lnk"
if [ -n "$(cmake -E tar tf "$zip" | grep -x "$name/tessaly.exe" || true)" ]; then
  [ -f "$common" ] || fail "no Start menu entry for every user at $common"
fi
# _?= runs the uninstaller in place and waits for it.
"$wine_run" "$wine_dir" "$target/uninstall.exe" /S "_?=Z:${target//\//\\}"
left=$(find "$target" -mindepth 1 ! -name uninstall.exe)
[ -z "$left" ] || fail "the uninstaller left: $left"
[ ! -e "$common" ] || fail "the uninstaller left the Start menu entry $common"
echo "package, installer and uninstaller work"

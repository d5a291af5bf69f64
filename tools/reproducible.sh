#!/usr/bin/env bash
# Builds the packages of the last commit twice, from two clones in different
# folders, one after the other, the second with another umask, time zone and
# locale, and checks that they are the same bytes: the Debian package and its
# debug-symbols package (preset release), and with --windows the Windows zip
# and installer (preset windows, without its tests). Only what the packages
# need is built. A difference names the files inside that differ.
#   bash tools/reproducible.sh [--windows]
# JOBS bounds each build's parallel jobs (default: the number of processors).
# Commits only: what is not committed is not in the clones.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
jobs=${JOBS:-$(nproc)}
windows=false
[ "${1:-}" = --windows ] && windows=true

work=$(mktemp -d /tmp/tessaly-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# build CLONE OUT: the packages of CLONE into OUT.
build() {
  local clone=$1 out=$2
  git clone -q --no-hardlinks "$source" "$clone"
  mkdir -p "$out"
  if $windows; then
    (cd "$clone" && cmake --preset windows -DTESSALY_WITH_TESTS=OFF >/dev/null &&
      cmake --build --preset windows -j "$jobs" --target windows-package >/dev/null) || return 1
    # The installer only where makensis is.
    local packages=("$clone"/build/windows/package/*.zip)
    [ -f "$clone"/build/windows/package/*-setup.exe ] && packages+=("$clone"/build/windows/package/*-setup.exe)
    cp "${packages[@]}" "$out"/
  else
    (cd "$clone" && cmake --preset release >/dev/null && cmake --build --preset release -j "$jobs" >/dev/null &&
      cd build/release && cpack -G DEB -B "$out/cpack" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; return 1; }
    mv "$out"/cpack/*.deb "$out"/cpack/*.ddeb "$out"/
    rm -rf "$out/cpack" "$out/cpack.log"
  fi
}

echo "== building $(git log -1 --format='%h %s' | cut -c1-60)... twice"
build "$work/one/tessaly" "$work/out-one"
# Another folder, of another length, and another umask, time zone and
# locale; the clock has moved on while the first build ran.
(umask 002 && TZ=Asia/Shanghai LC_ALL=C.UTF-8 build "$work/second/build/of/tessaly-again" "$work/out-two")

status=0
count=0
for one in "$work"/out-one/*; do
  name=${one##*/}
  two=$work/out-two/$name
  count=$((count + 1))
  if [ ! -f "$two" ]; then
    echo "FAIL: the second build made no $name" >&2
    status=1
  elif cmp -s "$one" "$two"; then
    echo "same bytes: $name ($(stat -c %s "$one") bytes)"
  else
    echo "FAIL: $name differs between the two builds" >&2
    case $name in
      *.deb | *.ddeb)
        for side in one two; do
          mkdir -p "$work/unpacked-$side"
          dpkg-deb -R "$work/out-$side/$name" "$work/unpacked-$side/$name"
          dpkg-deb -c "$work/out-$side/$name" >"$work/unpacked-$side/$name.list"
        done
        diff "$work/unpacked-one/$name.list" "$work/unpacked-two/$name.list" >&2 || true
        diff -r "$work/unpacked-one/$name" "$work/unpacked-two/$name" >&2 || true
        ;;
      *.zip)
        for side in one two; do
          mkdir -p "$work/unpacked-$side/$name"
          (cd "$work/unpacked-$side/$name" && cmake -E tar xf "$work/out-$side/$name")
        done
        diff -r "$work/unpacked-one/$name" "$work/unpacked-two/$name" >&2 || true
        ;;
    esac
    status=1
  fi
done
[ "$count" -gt 0 ] || { echo "FAIL: the first build made no package" >&2; status=1; }
exit $status

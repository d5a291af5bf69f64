#!/usr/bin/env bash
# `cpack -G DEB` makes a Debian package that holds the installed tree under
# /usr with stripped binaries, depends on setcap's package and on the two
# fonts the labels need, and grants cap_net_raw to the probe alone after
# install, and beside it a debug-symbols package with the debug information
# of those binaries; both pass lintian -I --pedantic without an error or a
# warning, and, in a hardened build (HARDENED ON), without a hardening tag,
# and hardening-check passes on the packaged programs;
# as root, its postinst is run and an ordinary user pings with what it left.
#   deb.sh BUILD_DIR VERSION [HARDENED]
. "$(dirname "$0")/common.sh"
build=$1 version=$2 hardened=${3:-OFF}

# The package and cpack's staging stay in the scratch directory.
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out") >"$scratch/log" 2>&1 || {
  cat "$scratch/log" >&2
  fail "cpack failed"
  exit 1
}
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
  fail "expected one .deb, found: ${debs[*]}"
  exit 1
}
deb=${debs[0]}
ddeb=$scratch/out/tessaly-dbgsym_${version}_$(dpkg --print-architecture).ddeb
[ -f "$ddeb" ] || fail "no debug-symbols package: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tessaly ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
case ", $(field Depends)," in
  *", libcap2-bin"[,\ ]*) ;;
  *) fail "Depends lacks libcap2-bin: $(field Depends)" ;;
esac
# The fonts for the labels; the Wayland platform for a session without X.
for dep in fonts-wqy-microhei fonts-arphic-uming qt6-wayland; do
  case ", $(field Depends)," in
    *", $dep"[,\ ]*) ;;
    *) fail "Depends lacks $dep: $(field Depends)" ;;
  esac
done
case ", $(field Recommends)," in
  *", qt6-translations-l10n"[,\ ]*) ;;
  *) fail "Recommends lacks the toolkit's translations: $(field Recommends)" ;;
esac
[ "$(field Description | sed -n '2,$p' | grep -c .)" -ge 3 ] || fail "no long description: $(field Description)"
case ", $(field Depends)," in
  *libqt6widgets6*) ;;
  *) fail "Depends lacks the Qt widgets library: $(field Depends)" ;;
esac

info=$(dpkg-deb -I "$deb")
echo "$info" | grep -Eq '^ +[0-9]+ bytes, +[0-9]+ lines +\* +postinst +#!/bin/sh' || fail "dpkg-deb -I shows no executable postinst: $info"
mkdir "$scratch/control"
dpkg-deb -e "$deb" "$scratch/control"
grep -q 'setcap cap_net_raw+ep' "$scratch/control/postinst" || fail "postinst grants no cap_net_raw"
grep -q /usr/lib/tessaly/tessaly-probe "$scratch/control/postinst" || fail "postinst leaves out the probe"
! grep -q /usr/bin/ "$scratch/control/postinst" || fail "postinst grants the front ends a right"
sh -n "$scratch/control/postinst" || fail "postinst is not valid sh"

mkdir "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root" || fail "dpkg-deb -x failed"
check_tree "$scratch/root/usr" "$version"
for prog in bin/tessaly bin/tessaly-console lib/tessaly/tessaly-probe; do
  file -b "$scratch/root/usr/$prog" | grep -q ', stripped' || fail "$prog is not stripped: $(file -b "$scratch/root/usr/$prog")"
done
if [ "$hardened" = ON ]; then
  if command -v hardening-check >/dev/null; then
    # Without the control-flow marker, which Debian 12's start files lack
    # (see hardening.sh).
    for prog in bin/tessaly bin/tessaly-console lib/tessaly/tessaly-probe; do
      hardening-check --nocfprotection "$scratch/root/usr/$prog" >"$scratch/hardening" 2>&1 ||
        fail "hardening-check refuses the packaged $prog: $(cat "$scratch/hardening")"
    done
  else
    echo "hardening-check skipped: devscripts is not installed"
  fi
fi

# The debug-symbols package: Debian's form, one .debug file per packaged
# program under its build id, with its debug information and depending on
# this very version.
if [ -f "$ddeb" ]; then
  ddeb_field() { dpkg-deb -f "$ddeb" "$1"; }
  [ "$(ddeb_field Package)" = tessaly-dbgsym ] || fail "debug package is '$(ddeb_field Package)'"
  [ "$(ddeb_field Depends)" = "tessaly (= $version)" ] || fail "debug package depends on '$(ddeb_field Depends)'"
  [ "$(ddeb_field Auto-Built-Package)" = debug-symbols ] || fail "debug package is not marked debug-symbols"
  mkdir "$scratch/dbgsym"
  dpkg-deb -x "$ddeb" "$scratch/dbgsym" || fail "dpkg-deb -x of the debug package failed"
  for prog in bin/tessaly bin/tessaly-console lib/tessaly/tessaly-probe; do
    id=$(readelf -n "$scratch/root/usr/$prog" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
    debug=$scratch/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    if [ -z "$id" ] || [ ! -f "$debug" ]; then
      fail "no debug file for $prog (build id '$id')"
    else
      readelf -S "$debug" 2>/dev/null | grep -q ' \.debug_info ' || fail "the debug file of $prog has no .debug_info"
      case " $(ddeb_field Build-Ids) " in *" $id "*) ;; *) fail "Build-Ids lacks $prog's $id" ;; esac
    fi
  done
  [ "$(readlink "$scratch/dbgsym/usr/share/doc/tessaly-dbgsym")" = tessaly ] ||
    fail "the debug package's doc folder is not tessaly's"
fi

# lintian, as pedantic as it gets: no error, no warning, and in a hardened
# build no hardening tag; its other findings are printed for the log.
if command -v lintian >/dev/null; then
  for package in "$deb" "$ddeb"; do
    [ -f "$package" ] || continue
    lintian -I --pedantic --allow-root "$package" >"$scratch/lintian" 2>&1
    cat "$scratch/lintian"
    ! grep -Eq '^[EW]: ' "$scratch/lintian" ||
      fail "lintian reports errors or warnings on ${package##*/}: $(grep -E '^[EW]: ' "$scratch/lintian")"
    if [ "$hardened" = ON ]; then
      ! grep -q ' hardening-' "$scratch/lintian" ||
        fail "lintian finds the hardening missing in ${package##*/}: $(grep ' hardening-' "$scratch/lintian")"
    fi
  done
else
  echo "lintian check skipped: lintian is not installed"
fi
# Everything lives under /usr.
others=$(cd "$scratch/root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$others" ] || fail "files outside /usr: $others"

# The package's own postinst, run where dpkg would leave the programs:
# overlays over /usr/bin and /usr/lib inside a private mount namespace (so
# the machine's own never change), with a network namespace of loopback
# alone for the ping that follows as nobody.
if [ "$(id -u)" -ne 0 ]; then
  echo "postinst run skipped: needs root for the mount namespace"
else
  chmod 755 "$scratch"
  mkdir "$scratch/upper" "$scratch/work" "$scratch/libupper" "$scratch/libwork"
  unshare --mount --propagation private --net -- sh -c '
    set -e
    mount -t overlay overlay -o "lowerdir=/usr/bin,upperdir=$1/upper,workdir=$1/work" /usr/bin
    mount -t overlay overlay -o "lowerdir=/usr/lib,upperdir=$1/libupper,workdir=$1/libwork" /usr/lib
    cp "$1/root/usr/bin/tessaly" "$1/root/usr/bin/tessaly-console" /usr/bin/
    cp -r "$1/root/usr/lib/tessaly" /usr/lib/
    sh "$1/control/postinst" configure
    getcap /usr/bin/tessaly /usr/bin/tessaly-console /usr/lib/tessaly/tessaly-probe
    ip link set lo up
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/tessaly-console -c 1 --no-date 127.0.0.1
  ' sh "$scratch" >"$scratch/postinst.out" 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "postinst and ping as nobody: status $status: $(cat "$scratch/postinst.out")"
  grep -Eq "^/usr/lib/tessaly/tessaly-probe cap_net_raw[=+]ep\$" "$scratch/postinst.out" ||
    fail "postinst left the probe without cap_net_raw"
  for prog in /usr/bin/tessaly /usr/bin/tessaly-console; do
    ! grep -q "^$prog " "$scratch/postinst.out" || fail "postinst gave $prog a capability"
  done
  grep -q '^Reply from 127.0.0.1: ' "$scratch/postinst.out" || fail "nobody got no reply: $(cat "$scratch/postinst.out")"
fi
exit $((failures > 0))

#!/usr/bin/env bash
# `cmake --install` into a scratch prefix puts every file a desktop expects
# where it looks for it, and the installed console runs from there.
#   install_tree.sh BUILD_DIR VERSION
. "$(dirname "$0")/common.sh"
build=$1 version=$2

cmake --install "$build" --prefix "$scratch/usr" >"$scratch/log" 2>&1 || {
  cat "$scratch/log" >&2
  fail "cmake --install failed"
  exit 1
}
check_tree "$scratch/usr" "$version"
out=$("$scratch/usr/bin/tessaly-console" --version)
[ "$out" = "tessaly-console (Tessaly) $version" ] || fail "installed console prints '$out'"
# Nothing of the build's own tools comes along.
extra=$(cd "$scratch/usr" && find . -type f | grep -v -e '^./bin/tessaly$' -e '^./bin/tessaly-console$' \
  -e '^./lib/tessaly/tessaly-probe$' \
  -e '^./share/applications/tessaly.desktop$' -e '^./share/icons/hicolor/\([0-9]*\)x\1/apps/tessaly.png$' \
  -e '^./share/metainfo/[a-z0-9.]*\.metainfo\.xml$' -e '^./share/man/man1/tessaly-console.1.gz$' \
  -e '^./share/man/man1/tessaly.1.gz$' -e '^./share/doc/tessaly/copyright$' -e '^./share/doc/tessaly/changelog.gz$')
[ -z "$extra" ] || fail "installed files nobody asked for: $extra"
exit $((failures > 0))

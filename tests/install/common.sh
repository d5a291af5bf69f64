# Shared by the install tests: a scratch directory that goes away however the
# test ends, a failure count, and the skip status that CTest knows.
set -u
SKIP=77
failures=0

scratch=$(mktemp -d /tmp/tessaly-install.XXXXXX)
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_file() {
  [ -f "$1" ] || fail "missing $1"
}

# Width and height from a PNG's IHDR chunk, or nothing when it is no PNG.
png_size() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
  [ "$(dd if="$1" bs=1 skip=12 count=4 2>/dev/null)" = IHDR ] || return 0
  local w h
  w=$(dd if="$1" bs=1 skip=16 count=4 2>/dev/null | od -An -tu1 | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  h=$(dd if="$1" bs=1 skip=20 count=4 2>/dev/null | od -An -tu1 | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  echo "${w}x${h}"
}

# A value of the desktop entry's main group.
desktop_value() {
  awk -v key="$2" -F= '
    /^\[/ { main = ($0 == "[Desktop Entry]") }
    main && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# The files of an installed tree under ROOT/PREFIX, checked one by one.
check_tree() {
  local root=$1 version=$2 size desktop
  expect_file "$root/bin/tessaly"
  expect_file "$root/bin/tessaly-console"
  expect_file "$root/lib/tessaly/tessaly-probe"
  for f in "$root/bin/tessaly" "$root/bin/tessaly-console" "$root/lib/tessaly/tessaly-probe"; do
    [ -x "$f" ] || fail "$f is not executable"
  done
  desktop=$root/share/applications/tessaly.desktop
  expect_file "$desktop"
  if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
    [ "$(desktop_value "$desktop" Name)" = Tessaly ] || fail "Name is not Tessaly"
    [ -n "$(desktop_value "$desktop" Comment)" ] || fail "no Comment"
    case ";$(desktop_value "$desktop" Categories);" in
      *";Network;"*) ;;
      *) fail "Categories lack Network" ;;
    esac
    [ "$(desktop_value "$desktop" X-Tessaly-Version)" = "$version" ] || fail "X-Tessaly-Version is not $version"
    [ "$(desktop_value "$desktop" Exec)" = tessaly ] || fail "Exec is not tessaly"
    [ "$(desktop_value "$desktop" Icon)" = tessaly ] || fail "Icon is not tessaly"
  fi
  for size in 16 32; do
    local png=$root/share/icons/hicolor/${size}x${size}/apps/tessaly.png
    expect_file "$png"
    [ -f "$png" ] || continue
    [ "$(png_size "$png")" = "${size}x${size}" ] || fail "$png is not a ${size}x${size} PNG: $(file -b "$png")"
    file -b "$png" | grep -q "PNG image data, $size x $size" || fail "file(1) does not see a ${size}x${size} PNG in $png"
  done
  # Man pages compressed, as Debian's own; each renders without a warning.
  local man page
  for page in tessaly-console tessaly; do
    man=$root/share/man/man1/$page.1.gz
    expect_file "$man"
    [ -f "$man" ] || continue
    gzip -t "$man" 2>/dev/null || fail "$man is not gzip data"
    local warnings
    warnings=$(MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the man page $page(1) renders with warnings: $warnings"
    MANWIDTH=80 man -l "$man" 2>/dev/null | grep -q "$page" || fail "the man page $page(1) renders empty"
  done
  local doc=$root/share/doc/tessaly
  expect_file "$doc/copyright"
  expect_file "$doc/changelog.gz"
  if [ -f "$doc/changelog.gz" ]; then
    zcat "$doc/changelog.gz" | head -1 | grep -q "^tessaly ($version) " ||
      fail "the changelog does not start with version $version"
  fi
}

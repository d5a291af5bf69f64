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
    [ -n "$(desktop_value "$desktop" 'Name[zh_CN]')" ] || fail "no Name[zh_CN]"
    [ -n "$(desktop_value "$desktop" 'Comment[zh_CN]')" ] || fail "no Comment[zh_CN]"
    case ";$(desktop_value "$desktop" Categories);" in
      *";Network;"*) ;;
      *) fail "Categories lack Network" ;;
    esac
    [ "$(desktop_value "$desktop" X-Tessaly-Version)" = "$version" ] || fail "X-Tessaly-Version is not $version"
    [ "$(desktop_value "$desktop" Exec)" = tessaly ] || fail "Exec is not tessaly"
    [ "$(desktop_value "$desktop" Icon)" = tessaly ] || fail "Icon is not tessaly"
  fi
  for size in 16 32 48 64 128 256; do
    local png=$root/share/icons/hicolor/${size}x${size}/apps/tessaly.png
    expect_file "$png"
    [ -f "$png" ] || continue
    [ "$(png_size "$png")" = "${size}x${size}" ] || fail "$png is not a ${size}x${size} PNG: $(file -b "$png")"
    file -b "$png" | grep -q "PNG image data, $size x $size" || fail "file(1) does not see a ${size}x${size} PNG in $png"
  done
  check_metainfo "$root" "$version"
  # Man pages compressed, as Debian's own; each renders without a warning.
  local man page
  for page in tessaly-console tessaly; do
    man=$root/share/man/man1/$page.1.gz
    expect_file "$man"
    [ -f "$man" ] || continue
    gzip -t "$man" 2>/dev/null || fail "$man is not gzip data"
    # Read as its readers read it, in a UTF-8 locale: in the POSIX locale
    # (what `su -` gives) groff has no glyph for the page's Chinese.
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "the man page $page(1) renders with warnings: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man" 2>/dev/null | grep -q "$page" || fail "the man page $page(1) renders empty"
  done
  local doc=$root/share/doc/tessaly
  expect_file "$doc/copyright"
  [ -f "$doc/copyright" ] && check_copyright "$doc/copyright"
  expect_file "$doc/changelog.gz"
  if [ -f "$doc/changelog.gz" ]; then
    zcat "$doc/changelog.gz" | head -1 | grep -q "^tessaly ($version) " ||
      fail "the changelog does not start with version $version"
  fi
}

# The text of the first ELEMENT of an XML file that holds it on one line;
# with ATTRIBUTES, of the first whose attributes are those.
xml_text() {
  if [ $# -gt 2 ]; then
    sed -n "s|^ *<$2 $3>\\([^<]*\\)</$2>.*|\\1|p" "$1" | head -n1
  else
    sed -n "s|^ *<$2[^>]*>\\([^<]*\\)</$2>.*|\\1|p" "$1" | head -n1
  fi
}

# The AppStream metainfo: one file named after its id, which appstreamcli
# accepts even when pedantic, and which says what the desktop entry it
# launches says; its newest release is this version, of the changelog's date.
check_metainfo() {
  local root=$1 version=$2 files metainfo id desktop report
  files=("$root"/share/metainfo/*.metainfo.xml)
  [ ${#files[@]} -eq 1 ] && [ -f "${files[0]}" ] || { fail "not one metainfo file: ${files[*]}"; return; }
  metainfo=${files[0]}
  id=$(basename "$metainfo" .metainfo.xml)
  [ "$(xml_text "$metainfo" id)" = "$id" ] || fail "the metainfo's id is not its file's name $id"
  if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) ||
      fail "appstreamcli refuses the metainfo: $report"
    # Not even a pedantic hint.
    [ "$(echo "$report" | grep -c '^[EWIP]: ')" -eq 0 ] || fail "appstreamcli has remarks: $report"
  else
    echo "appstreamcli check skipped: appstream is not installed"
  fi
  desktop=$root/share/applications/$(xml_text "$metainfo" launchable)
  if [ ! -f "$desktop" ]; then
    fail "the metainfo launches $desktop, which is not installed"
  else
    [ "$(xml_text "$metainfo" name)" = "$(desktop_value "$desktop" Name)" ] || fail "the metainfo's name is not the desktop entry's"
    [ "$(xml_text "$metainfo" summary)" = "$(desktop_value "$desktop" Comment)" ] ||
      fail "the metainfo's summary is not the desktop entry's Comment"
    [ "$(xml_text "$metainfo" name 'xml:lang="zh_CN"')" = "$(desktop_value "$desktop" 'Name[zh_CN]')" ] ||
      fail "the metainfo's Chinese name is not the desktop entry's"
    [ "$(xml_text "$metainfo" summary 'xml:lang="zh_CN"')" = "$(desktop_value "$desktop" 'Comment[zh_CN]')" ] ||
      fail "the metainfo's Chinese summary is not the desktop entry's Comment[zh_CN]"
    grep -q "<binary>$(desktop_value "$desktop" Exec)</binary>" "$metainfo" || fail "the metainfo does not provide the desktop entry's program"
  fi
  local binary
  for binary in $(sed -n 's|.*<binary>\([^<]*\)</binary>.*|\1|p' "$metainfo"); do
    [ -x "$root/bin/$binary" ] || fail "the metainfo provides $binary, which is not installed"
  done
  local release changelog_date
  release=$(grep -m1 '<release ' "$metainfo")
  changelog_date=$(zcat "$root/share/doc/tessaly/changelog.gz" 2>/dev/null | sed -n 's/^ -- .*  //p' | head -n1)
  case $release in
    *" version=\"$version\" date=\"$(date -u -d "$changelog_date" +%Y-%m-%d 2>/dev/null)\""*) ;;
    *) fail "the newest release is not $version of $changelog_date: $release" ;;
  esac
  [ "$(grep -c '<caption>' "$metainfo")" -eq "$(grep -c '<screenshot[ >]' "$metainfo")" ] || fail "a screenshot has no caption"
}

# Debian's machine-readable copyright form (DEP-5): a header that names the
# format, then paragraphs of fields, each continued on lines that start with
# a space; every Files paragraph has Copyright and License, and every licence
# that one names by a short name alone has its text in a paragraph of its own.
check_copyright() {
  local problems
  problems=$(awk '
    function end_paragraph() {
      if (!fields) return
      if (paragraph == 1 && header_format != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        print "the header does not name the format: " header_format
      if (paragraph > 1 && has["Files"]) {
        if (!has["Copyright"]) print "Files " has["Files"] " has no Copyright"
        if (!has["License"]) print "Files " has["Files"] " has no License"
        else if (!texted) named[has["License"]] = 1
      }
      if (paragraph > 1 && !has["Files"] && has["License"]) {
        if (!texted) print "License " has["License"] " has no text"
        given[has["License"]] = 1
      }
      delete has; fields = 0; texted = 0
    }
    /^[ \t]*$/ { end_paragraph(); next }
    /^[ \t]/ { if (!fields) print "line " NR " continues nothing"; if (last == "License") texted = 1; next }
    /^[A-Za-z][A-Za-z0-9-]*:/ {
      if (!fields) paragraph++
      fields++
      last = $0; sub(/:.*/, "", last)
      value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      has[last] = value
      if (paragraph == 1 && last == "Format") header_format = value
      next
    }
    { print "line " NR " is no field: " $0 }
    END {
      end_paragraph()
      for (l in named) if (!(l in given)) print "no text for the licence " l
    }' "$1")
  [ -z "$problems" ] || fail "$1 is not in the machine-readable form: $problems"
}

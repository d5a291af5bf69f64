# Sourced by the Wine run scripts, with $dir set to the build's Wine
# directory: Wine's settings for our runs, and DIR/base, the full prefix made
# on first use (about ten seconds, 600 MB) that the lighter ones build on.
# Several runs may start at once: one of them makes it, the others wait.
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
# Never the menu builder, whatever else the caller asks for: it writes
# desktop entries, menus and icons into the user's home for whatever the
# prefix installs, and they would outlive the prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winemenubuilder.exe=d"

base="$dir/base"
mkdir -p "$dir"
if [ ! -f "$base/.tessaly-ready" ]; then
  (
    flock -w 300 9
    if [ ! -f "$base/.tessaly-ready" ]; then
      WINEPREFIX="$base" wineboot -i >/dev/null 2>&1 || true
      WINEPREFIX="$base" wineserver -w
      touch "$base/.tessaly-ready"
    fi
  ) 9>"$dir/base.lock"
fi

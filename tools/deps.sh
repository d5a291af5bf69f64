#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need and
# that are not there yet. Safe to run again.
#   bash tools/deps.sh           everything, tests included
#   bash tools/deps.sh --build   only what building and running need
#   bash tools/deps.sh --screenshot  those, and what tools/screenshot.sh needs
# As root it installs what is missing; as anyone else it names the missing
# packages and the one command that installs them, and fails.
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev qt6-translations-l10n
  fonts-wqy-microhei fonts-arphic-uming
  libcap2-bin
)
screenshot_packages=(
  xvfb xauth x11-utils imagemagick xdotool
)
test_packages=(
  openbox weston qt6-wayland at-spi2-core dbus-bin dbus-daemon
  iproute2 nftables iputils-ping procps util-linux
  clang libclang-rt-14-dev valgrind
  desktop-file-utils dpkg-dev file man-db lintian devscripts appstream
)
# The Windows build and its tests under Wine: wine32 is an i386 package.
windows_packages=(
  g++-mingw-w64-i686-posix wine wine32:i386 fonts-wine nsis
)

packages=("${build_packages[@]}")
case ${1:-} in
  --build) ;;
  --screenshot) packages+=("${screenshot_packages[@]}") ;;
  *) packages+=("${screenshot_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# An :i386 package needs the architecture known to dpkg first.
need_i386=false
for p in "${missing[@]}"; do
  case $p in *:i386) dpkg --print-foreign-architectures | grep -qx i386 || need_i386=true ;; esac
done

command="apt-get install -y --no-install-recommends ${missing[*]}"
$need_i386 && command="dpkg --add-architecture i386 && apt-get update && $command"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them as root (for instance with su or sudo), then run this again:" >&2
  echo "  $command" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another package manager (unattended upgrades, a desktop's updater) may hold
# the package lock for a while: wait for it rather than fail at once.
lock_wait=${APT_LOCK_TIMEOUT:-600}
if fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1; then
  echo "Another package manager holds the package lock; waiting for it (up to $lock_wait s)"
fi
apt=(apt-get -o DPkg::Lock::Timeout="$lock_wait")
$need_i386 && dpkg --add-architecture i386
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"

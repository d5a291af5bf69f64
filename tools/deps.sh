#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need and
# that are not there yet. Safe to run again.
#   bash tools/deps.sh           everything, tests included
#   bash tools/deps.sh --build   only what building and running need
# As root it installs what is missing; as anyone else it names the missing
# packages and the one command that installs them, and fails.
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  fonts-wqy-microhei fonts-arphic-uming
  libcap2-bin
)
test_packages=(
  xvfb xauth x11-utils imagemagick xdotool
  iproute2 nftables iputils-ping procps util-linux
  clang libclang-rt-14-dev valgrind
  desktop-file-utils dpkg-dev file man-db lintian
)

packages=("${build_packages[@]}")
[ "${1:-}" = --build ] || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

command="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them as root (for instance with su or sudo), then run this again:" >&2
  echo "  $command" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

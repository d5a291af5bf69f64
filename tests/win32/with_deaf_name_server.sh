#!/bin/sh
# Runs a command as root in a network namespace and a mount namespace of its
# own, where only loopback is up and the resolver asks a name server that
# never answers (127.0.0.1, whose port 53 drops every query): a name that
# the hosts file does not list holds its look-up for the resolver's whole
# time-out. Skips (77) without root.
#   with_deaf_name_server.sh COMMAND [ARGUMENTS...]
set -eu
if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || ! command -v nft >/dev/null; then
  echo "skipped: needs root, unshare and nft for namespaces of its own"
  exit 77
fi
for f in /etc/resolv.conf /etc/nsswitch.conf /etc/hosts; do
  [ -e "$f" ] || { echo "skipped: the system has no $f to stand in for"; exit 77; }
done
exec unshare --net --mount -- sh -c '
  set -eu
  mount --make-rprivate /
  ip link set lo up
  etc=$(mktemp -d)
  trap "rm -rf \"$etc\"" EXIT
  printf "nameserver 127.0.0.1\noptions timeout:4 attempts:2\n" >"$etc/resolv.conf"
  printf "hosts: files dns\n" >"$etc/nsswitch.conf"
  printf "127.0.0.1 localhost\n" >"$etc/hosts"
  for f in resolv.conf nsswitch.conf hosts; do mount --bind "$etc/$f" "/etc/$f"; done
  printf "table inet deaf {\n chain in {\n  type filter hook input priority 0;\n  udp dport 53 drop\n  tcp dport 53 drop\n }\n}\n" | nft -f -
  "$@"' sh "$@"

#!/usr/bin/env bash
# Every ELF file that `cmake --install` puts in place, whatever program it
# is, is hardened as Debian hardens its own: hardening-check passes on it
# (PIE, stack protector, fortified libc calls, read-only relocations,
# immediate binding), and its own code carries the control-flow markers of
# -fcf-protection. The marker of the whole file is not asked for: Debian 12's
# C library start files have none, so no program linked with them (its ping
# neither) can carry it.
#   hardening.sh BUILD_DIR
. "$(dirname "$0")/common.sh"
build=$1

command -v hardening-check >/dev/null || { echo "skipped: hardening-check (devscripts) is not installed"; exit $SKIP; }
cmake --install "$build" --prefix "$scratch/usr" >"$scratch/log" 2>&1 || {
  cat "$scratch/log" >&2
  fail "cmake --install failed"
  exit 1
}
count=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
  count=$((count + 1))
  shown=${file#"$scratch/"}
  report=$(hardening-check --nocfprotection "$file" 2>&1) || fail "hardening-check refuses $shown:$(echo "$report" | grep -E ': (no|unknown)')"
  # The code of ours in it starts its functions with endbr64; main stands
  # for them.
  entry=$(objdump -d --disassemble=main "$file" 2>/dev/null | grep -A1 '<main>:' | tail -n1)
  case $entry in
    *endbr64*) ;;
    *) fail "$shown: main does not start with endbr64 (no -fcf-protection): $entry" ;;
  esac
done < <(find "$scratch/usr" -type f -print0)
[ "$count" -gt 0 ] || fail "no ELF file was installed"
echo "$count installed ELF files checked"
exit $((failures > 0))

#!/usr/bin/env bash
# The move-after-roll delay over one bad-network link, with the client's TCP_NODELAY and without
# (LUDO_BENCH_NAGLE=1). Needs root (scripts/badnet). Prints one JSON line for each.
#   bench/net/move_after_roll.sh [BUILD_DIR] [ONE_WAY_MS] [PAIRS] [GAP_MS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build} delay=${2:-200} pairs=${3:-30} gap=${4:-50}
bench=$build/bench/net/ludo_move_after_roll_bench
[ -x "$bench" ] || { echo "build it first: LUDO_JOBS=3 scripts/build release ludo_move_after_roll_bench" >&2; exit 1; }
if [ "${BADNET_NAME:-}" = "" ]; then
  exec "$root/scripts/badnet" run "mar$$" 1 "$delay" 0 0 -- "$0" "$@"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for mode in nodelay nagle; do
  : >"$out/$mode.err"
  "$root/scripts/badnet" exec "$BADNET_NAME" srv "$bench" serve 7900 >"$out/$mode.json" 2>"$out/$mode.err" &
  server=$!
  grep -m1 -q "serving on" < <(timeout 10 tail -n +1 -f "$out/$mode.err")
  if [ "$mode" = nagle ]; then export LUDO_BENCH_NAGLE=1; else unset LUDO_BENCH_NAGLE; fi
  "$root/scripts/badnet" exec "$BADNET_NAME" c1 "$bench" send "$("$root/scripts/badnet" server-address "$BADNET_NAME" c1):7900" "$pairs" "$gap"
  wait "$server"
  echo "{\"mode\":\"$mode\",\"one_way_ms\":$delay,$(cut -c2- "$out/$mode.json")"
done

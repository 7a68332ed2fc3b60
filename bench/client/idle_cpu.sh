#!/usr/bin/env bash
# CPU used by the window client over a stretch of wall time, read from /proc, under Xvfb:
#   in the menu with nothing moving (a guest signed in by itself), and during the offline demo match.
# Usage: bench/client/idle_cpu.sh [LUDO_BINARY] [SECONDS]   (default build/src/app/ludo, 30 s)
# Prints one line per case: the case, the seconds measured and the share of one core used.
set -euo pipefail
ludo=$(realpath "${1:-build/src/app/ludo}")
seconds=${2:-30}
work=$(mktemp -d /tmp/ludo-idle-cpu.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Runs the client under its own Xvfb, waits `settle` seconds, measures `seconds`, then ends it.
measure() {
  local name=$1 settle=$2
  shift 2
  xvfb-run -a -s "-screen 0 800x1400x24" "$ludo" "$@" >"$work/$name.out" 2>&1 &
  local wrapper=$!
  local pid=""
  for _ in $(seq 100); do
    pid=$(pgrep -P "$wrapper" -x ludo || true)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] || { echo "$name: the client did not start" >&2; return 1; }
  sleep "$settle"
  local before after
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  kill "$pid"
  wait "$wrapper" || true
  awk -v n="$name" -v d=$((after - before)) -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "%s: %d s, %.2f%% of a core\n", n, s, 100 * d / t / s }'
}

# A guest signed in once, so the next start signs in by itself and rests in the menu.
xvfb-run -a -s "-screen 0 800x1400x24" "$ludo" --home "$work/home" --autopilot "guest;quit" >/dev/null 2>&1
measure menu 12 --home "$work/home"
measure match 2 --demo 4

#!/usr/bin/env bash
# Time from starting the window client to its first picture, beside a bare SDL2 program that
# draws a picture of quads (ludo_bare_window), under one Xvfb: both print "first frame drawn" on
# stderr when they have presented it, and the time is taken as that line arrives. The client
# starts as a returning player does (a guest signed in once, so it goes to the menu by itself).
# Usage: bench/client/first_frame.sh [BUILD_DIR] [RUNS]   (default build, 9 runs, taken in turns)
# Prints each program's runs in ms and their medians.
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-9}
work=$(mktemp -d /tmp/ludo-first-frame.XXXXXX)
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 800x1400x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY=$display XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy
sleep 1  # the server's socket appears
"$build/src/app/ludo" --home "$work/home" --autopilot "guest;quit" >/dev/null 2>&1

# Milliseconds from the start of the program to its "first frame drawn" line; the program is ended then.
time_once() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
start = time.monotonic()
p = subprocess.Popen(sys.argv[1:], stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
for line in p.stderr:
    if "first frame drawn" in line:
        print(round((time.monotonic() - start) * 1000, 1))
        break
else:
    sys.exit("no first frame from " + sys.argv[1])
p.terminate()
p.wait()
PY
}

game=() bare=()
for _ in $(seq "$runs"); do
  game+=("$(time_once "$build/src/app/ludo" --home "$work/home")")
  bare+=("$(time_once "$build/bench/client/ludo_bare_window")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "game: ${game[*]} ms; median $(median "${game[@]}") ms"
echo "bare: ${bare[*]} ms; median $(median "${bare[@]}") ms"

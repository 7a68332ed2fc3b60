#!/usr/bin/env bash
# The window client under the X server the test runs in (xvfb-run), driven by a real key press
# (xdotool): Escape on the board of an offline match opens the leave question and leaves the
# window open. The question is seen on the window's own picture (ImageMagick's import): its dark
# panel covers the red yard at canvas (110, 500), window pixel (63, 287) at the
# default 414 x 736.
# Usage: escape_on_board.sh LUDO
set -euo pipefail
ludo=$1
work=$(mktemp -d)
export SDL_AUDIODRIVER=dummy
"$ludo" --demo 2 --window 414x736 >"$work/out.txt" 2>&1 &
game=$!
trap 'kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true; rm -rf "$work"' EXIT
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$game" | head -1 || true)
[ -n "$window" ] || { echo "FAIL: the game's window did not open"; cat "$work/out.txt"; exit 1; }

# The colour of the window at (63, 287), as "r,g,b".
colour() {
  timeout 5 import -window "$window" "$work/shot.png" 2>/dev/null || return 1
  convert "$work/shot.png" -format '%[fx:int(255*p{63,287}.r)],%[fx:int(255*p{63,287}.g)],%[fx:int(255*p{63,287}.b)]' info:
}
board() {  # the red yard, light there: about (240, 167, 167)
  local c
  c=$(colour) || return 1
  IFS=, read -r r g b <<<"$c"
  [ "$r" -gt 200 ] && [ "$r" -gt $((b + 40)) ]
}
question() {  # the leave question's panel: about (44, 54, 95)
  local c
  c=$(colour) || return 1
  IFS=, read -r r g b <<<"$c"
  [ $((r - 44)) -lt 20 ] && [ $((44 - r)) -lt 20 ] && [ $((g - 54)) -lt 20 ] && [ $((54 - g)) -lt 20 ] &&
    [ $((b - 95)) -lt 20 ] && [ $((95 - b)) -lt 20 ]
}

# Whether the game still runs (a game that quit is a zombie until it is waited for).
running() { [ -d "/proc/$game" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$game/stat" 2>/dev/null; }

# Each look takes a screenshot; the deadline bounds the looks, not a sleep.
deadline=$((SECONDS + 60))
until board; do
  [ $SECONDS -lt $deadline ] || { echo "FAIL: the board was never drawn"; exit 1; }
done
xdotool key --window "$window" Escape
until question; do
  running || { echo "FAIL: Escape closed the window"; exit 1; }
  [ $SECONDS -lt $deadline ] || { echo "FAIL: Escape did not open the leave question"; exit 1; }
done
running || { echo "FAIL: the window closed"; exit 1; }
echo "1 passed, 0 failed"

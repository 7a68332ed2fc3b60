#!/usr/bin/env bash
# Journeys over the bad-network topology (scripts/badnet, docs/BADNET.md): a real ludo-server and
# real headless clients, each in its own network namespace behind a link with delay, jitter and
# loss. Every wait reads the processes' output lines with a deadline. Exit 77 is a skip.
#   journeys.sh SERVER_BIN CLIENT_BIN WORK_DIR JOURNEY     JOURNEY: agree | outage | stalled
set -euo pipefail
server_bin=$1 client_bin=$2 work=$3 journey=$4
here=$(cd "$(dirname "$0")" && pwd)
badnet="$here/../../../scripts/badnet"

if ! why=$("$badnet" check); then
  echo "skipped: the bad-network journeys $why"
  exit 77
fi

scale=4
plan="guest;table:Quick:TwoPlayer:1;auto;leave;quit"

# The first (or COUNT-th) line of FILE with "event" EVENT, within SECONDS; fails with what the
# file holds.
wait_for() {
  local file=$1 event=$2 seconds=$3 count=${4:-1} line
  if line=$(grep -m"$count" "\"event\":\"$event\"" < <(timeout "$seconds" tail -n +1 -f "$file") | tail -n 1) &&
    [ "$(grep -c "\"event\":\"$event\"" "$file")" -ge "$count" ]; then
    echo "$line"
  else
    echo "no $event from $(basename "$file") within $seconds s; it printed:" >&2
    cat "$file" >&2
    return 1
  fi
}

inside() {
  local dir="$work/$journey"
  rm -rf "$dir"
  mkdir -p "$dir/data"
  touch "$dir/server.out" "$dir/server.err" "$dir/p1.out" "$dir/p2.out"  # read before their writers start
  "$badnet" exec "$BADNET_NAME" srv "$server_bin" --port 7800 --db "sqlite:$dir/ludo.db" --data-dir "$dir/data" \
    --bind 0.0.0.0 --identity-stand-in --identity-stand-in-beyond-loopback --referee-time-scale "$scale" \
    >"$dir/server.out" 2>"$dir/server.err" &
  grep -m1 -q "started on" < <(timeout 20 tail -n +1 -f "$dir/server.err") ||
    { echo "ludo-server did not start" >&2; cat "$dir/server.err" >&2; return 1; }
  local first=1 second=2
  [ "$journey" = stalled ] && first=2 second=1
  for k in $first $second; do
    if [ "$journey" = stalled ] && [ "$k" = "$second" ]; then
      # The master's room is open: from now on for 2.5 s nothing reaches the master (what the
      # server sends it waits in TCP's retransmissions), across its bot countdown (1.25 s at this
      # time scale) and the bots' turn 0.75 s after its close request. The joiner, on a fast
      # link, starts now: its search reaches the server before the master's close does.
      wait_for "$dir/p$first.out" room 120 >/dev/null
      "$badnet" outage-start "$BADNET_NAME" "c$first" in
      (
        wait_for "$dir/p$first.out" never 2.5 >/dev/null 2>&1 || true
        "$badnet" outage-end "$BADNET_NAME" "c$first"
      ) &
    fi
    # BADNET_SHOTS=DIR: player 1 runs in a window (under Xvfb) and saves its screens there.
    local window=(--headless)
    [ -n "${BADNET_SHOTS:-}" ] && [ "$k" = 1 ] && window=(--screenshot-dir "$BADNET_SHOTS")
    local run=("$client_bin")
    [ -n "${BADNET_SHOTS:-}" ] && [ "$k" = 1 ] && run=(xvfb-run -a -s "-screen 0 800x1400x24" "$client_bin")
    "$badnet" exec "$BADNET_NAME" "c$k" "${run[@]}" "${window[@]}" --server "$("$badnet" server-address "$BADNET_NAME" "c$k"):7800" \
      --home "$dir/p$k" --autopilot "$plan" --time-scale "$scale" --step-timeout 420 \
      --identities "$dir/data/identities.json" --seed "$k" >"$dir/p$k.out" 2>"$dir/p$k.err" &
  done
  local s1 s2
  s1=$(wait_for "$dir/p1.out" match_start 180)
  s2=$(wait_for "$dir/p2.out" match_start 180)
  [ "$(jq -c .seats <<<"$s1")" = "$(jq -c .seats <<<"$s2")" ] ||
    { echo "different tables: $s1 / $s2" >&2; return 1; }
  if [ "$journey" = stalled ]; then
    [ "$(jq '.seats | length' <<<"$s1")" = 2 ] || { echo "a bot took a player's seat: $s1" >&2; return 1; }
    echo "both devices start the same table: $(jq -c .seats <<<"$s1")"
    return 0
  fi
  if [ "$journey" = outage ]; then
    # Five seconds without any packet on player 1's link, mid-match.
    wait_for "$dir/p1.out" never 5 >/dev/null 2>&1 || true
    local seen
    seen=$(wc -l <"$dir/p1.out")
    "$badnet" outage-start "$BADNET_NAME" c1
    wait_for "$dir/p1.out" never 5 >/dev/null 2>&1 || true
    "$badnet" outage-end "$BADNET_NAME" c1
    local back=$EPOCHREALTIME next
    # The client finds its link silent (4 s without a frame), says so on the board ("link lost")
    # and tries new connections beside the old one, one every 0.25 s, each carrying its sign-in
    # and its seat in the handshake. When the link returns, the first one through replaces the
    # silent connection on the server and takes the seat back (or the old connection speaks again
    # first): "link back". It must not land in the menu ("signed_in"). Either way both players end
    # with the same places and board.
    next=$(grep -m1 -E '"event":"(match_end|signed_in)"|"state":"back"' < <(timeout 900 tail -n +$((seen + 1)) -f "$dir/p1.out")) ||
      { echo "player 1 neither finished nor came back:" >&2; cat "$dir/p1.out" >&2; return 1; }
    local took
    took=$(awk -v a="$back" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
    case "$(jq -r .event <<<"$next")" in
      signed_in) echo "player 1 lost its seat: it is in the menu $took s after the link came back" >&2; return 1 ;;
      link)
        local how
        how=$(grep -m1 -oE "back on the same connection|taken back on a new connection" "$dir/p1.err" || true)
        echo "player 1 was back at its seat $took s after the link came back (${how:-no log of how})"
        awk -v t="$took" 'BEGIN { exit !(t <= 3) }' || { echo "player 1 took $took s to come back" >&2; return 1; }
        next=$(wait_for "$dir/p1.out" match_end 900) ;;
      *) echo "player 1's connection outlived the outage without going quiet" ;;
    esac
    if tail -n +$((seen + 1)) "$dir/p1.out" | grep -q '"event":"signed_in"'; then
      echo "player 1 signed in again after the outage instead of keeping its session" >&2
      return 1
    fi
    local e2
    e2=$(wait_for "$dir/p2.out" match_end 900)
    [ "$(jq -c .places <<<"$next")" = "$(jq -c .places <<<"$e2")" ] &&
      [ "$(jq -r .board <<<"$next")" = "$(jq -r .board <<<"$e2")" ] ||
      { echo "after the outage the players disagree: $next / $e2" >&2; return 1; }
    echo "both agree: $(jq -c .places <<<"$e2")"
    return 0
  fi
  local e1 e2
  e1=$(wait_for "$dir/p1.out" match_end 900)
  e2=$(wait_for "$dir/p2.out" match_end 900)
  [ "$(jq -c .places <<<"$e1")" = "$(jq -c .places <<<"$e2")" ] ||
    { echo "different places: $e1 / $e2" >&2; return 1; }
  [ "$(jq -r .board <<<"$e1")" = "$(jq -r .board <<<"$e2")" ] ||
    { echo "different boards: $e1 / $e2" >&2; return 1; }
  echo "both players agree: $(jq -c .places <<<"$e1")"
}

if [ "${BADNET_NAME:-}" = "" ]; then
  # Delay, jitter and loss of every link; the topology goes away however this ends. For the
  # stalled master: the master at 300 ± 50 ms, the joiner on a fast link, no loss.
  name="j$$"
  if [ "$journey" = stalled ]; then
    exec "$badnet" run "$name" 2 300 50 0 c1=1+0 -- "$0" "$@"
  fi
  exec "$badnet" run "$name" 2 150 50 2 -- "$0" "$@"
fi
inside

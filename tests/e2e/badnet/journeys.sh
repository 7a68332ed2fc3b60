#!/usr/bin/env bash
# Journeys over the bad-network topology (scripts/badnet, docs/BADNET.md): a real ludo-server and
# real headless clients, each in its own network namespace behind a link with delay, jitter and
# loss. Every wait reads the processes' output lines with a deadline; the only fixed times are the
# lengths of the outages a journey makes. Exit 77 is a skip.
#   journeys.sh SERVER_BIN CLIENT_BIN WORK_DIR JOURNEY
#   JOURNEY: agree | outage | stalled | botstall | flicker
# Each run has a topology, a server and a folder of its own (below WORK_DIR), so runs go side by
# side. BADNET_WITHIN (seconds, default 840) bounds the whole run: it stops itself before a caller's
# limit, and its topology goes with it. A run prints one "figure {...}" line for tests/e2e/badnet/many.sh.
set -euo pipefail
server_bin=$1 client_bin=$2 work=$3 journey=$4
here=$(cd "$(dirname "$0")" && pwd)
badnet="$here/../../../scripts/badnet"

case "$journey" in
  agree | outage | stalled | botstall | flicker) ;;
  *) echo "unknown journey '$journey'" >&2; exit 2 ;;
esac

if ! why=$("$badnet" check); then
  echo "skipped: the bad-network journeys $why"
  exit 77
fi

within=${BADNET_WITHIN:-840}

# The links of each journey: CLIENTS DELAY JITTER LOSS [cK=DELAY+JITTER]...
links() {
  case "$journey" in
    stalled) echo "2 300 50 0 c1=1+0" ;;   # the master (c2) slow, the joiner on a fast link
    botstall) echo "1 300 50 0" ;;         # the master alone, its bots fill the table
    *) echo "2 150 50 2" ;;
  esac
}

if [ "${BADNET_NAME:-}" = "" ]; then
  # shellcheck disable=SC2046
  exec "$badnet" run --within "$within" "j$$" $(links) -- "$0" "$@"
fi

# The game and the referee run this many times as fast as real time (the links and outages do not).
scale=${BADNET_SCALE:-4}
plan="guest;table:Quick:TwoPlayer:1;auto;leave;quit"
started=$(date +%s)
# Seconds left of this run's time, less a margin for taking the topology down.
left() { echo $((started + within - 15 - $(date +%s))); }
# A wait of up to `want` seconds, never past the run's own end.
cap() { local l; l=$(left); [ "$1" -lt "$l" ] && echo "$1" || echo "$((l > 1 ? l : 1))"; }

read -r _ link_delay link_jitter _ <<<"$(links)"
# A sign-in is about a dozen round trips (HTTP connects, token, profile, the realtime handshake):
# its deadline follows the slowest link's round trip, with room for a busy machine.
signin_deadline=$(((30 + 100 * 2 * (link_delay + link_jitter) / 1000)))

# The COUNT-th line (default the first) of FILE with "event" EVENT, within SECONDS; fails with what
# the file holds.
wait_for() {
  local file=$1 event=$2 seconds=$3 count=${4:-1} line
  seconds=$(cap "$seconds")
  if line=$(grep -m"$count" "\"event\":\"$event\"" < <(timeout "$seconds" tail -n +1 -f "$file") | tail -n 1) &&
    [ "$(grep -c "\"event\":\"$event\"" "$file")" -ge "$count" ]; then
    echo "$line"
  else
    echo "no $event (#$count) from $(basename "$file") within $seconds s; it printed:" >&2
    cat "$file" >&2
    return 1
  fi
}
# Returns once player 1 printed N more hand-overs than it has now, or the match's end.
wait_more_turns() {
  local need
  need=$(($(count_of "$dir/p1.out" turn) + $1))
  awk -v need="$need" '/"event":"turn"/ { if (++n >= need) exit } /"event":"match_end"/ { exit }' \
    < <(timeout "$(cap 120)" tail -n +1 -f "$dir/p1.out") || true
}
count_of() { grep -c "\"event\":\"$2\"" "$1" || true; }
now() { echo "$EPOCHREALTIME"; }
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }'; }

mkdir -p "$work"
dir=$(mktemp -d "$work/$journey.XXXXXX")
keep=0
finish() {
  # The processes of this run stop first (the topology goes right after); a failed run's folder
  # stays for a look (its path is printed), a passed one goes.
  local pids
  pids=$(jobs -p)
  # shellcheck disable=SC2086
  [ -n "$pids" ] && kill $pids 2>/dev/null && wait 2>/dev/null
  if [ "$keep" = 1 ]; then echo "the run's files: $dir" >&2; else rm -rf "$dir" 2>/dev/null || true; fi
}
trap finish EXIT
mkdir -p "$dir/data"
touch "$dir/server.out" "$dir/server.err" "$dir/p1.out" "$dir/p2.out" # read before their writers start

start_server() {
  # The server's namespace is its own: its port is free whatever else runs on the machine.
  "$badnet" exec "$BADNET_NAME" srv "$server_bin" --port 7800 --db "sqlite:$dir/ludo.db" --data-dir "$dir/data" \
    --bind 0.0.0.0 --identity-stand-in --identity-stand-in-beyond-loopback --referee-time-scale "$scale" \
    >"$dir/server.out" 2>"$dir/server.err" &
  grep -m1 -q "started on" < <(timeout "$(cap 30)" tail -n +1 -f "$dir/server.err") ||
    { echo "ludo-server did not start" >&2; cat "$dir/server.err" >&2; return 1; }
}

start_client() {
  local k=$1
  # BADNET_SHOTS=DIR: player 1 runs in a window (under Xvfb) and saves its screens there.
  local window=(--headless) run=("$client_bin")
  if [ -n "${BADNET_SHOTS:-}" ] && [ "$k" = 1 ]; then
    window=(--screenshot-dir "$BADNET_SHOTS")
    run=(xvfb-run -a -s "-screen 0 800x1400x24" "$client_bin")
  fi
  "$badnet" exec "$BADNET_NAME" "c$k" "${run[@]}" "${window[@]}" --server "$("$badnet" server-address "$BADNET_NAME" "c$k"):7800" \
    --home "$dir/p$k" --autopilot "$plan" --time-scale "$scale" --step-timeout 420 \
    --identities "$dir/data/identities.json" --seed "$k" >"$dir/p$k.out" 2>"$dir/p$k.err" &
  client_pid[$k]=$!
}
declare -a client_pid

# Both players at one table. The first to search waits the match-up's 5 game seconds (1.25 s at
# this scale) for the other before bots take the seats, so their searches must come within that of
# each other; over slow links on a busy machine their sign-ins can come further apart, and each
# then plays bots at a table of its own. That is the match-up's rule, not what these journeys
# check: the pair starts again as two new guests (at most three times), saying so.
start_pair() {
  local attempt s1 s2
  for attempt in 1 2 3; do
    start_client 1
    start_client 2
    wait_for "$dir/p1.out" signed_in "$signin_deadline" >/dev/null || return 1
    wait_for "$dir/p2.out" signed_in "$signin_deadline" >/dev/null || return 1
    s1=$(wait_for "$dir/p1.out" match_start 120) || return 1
    s2=$(wait_for "$dir/p2.out" match_start 120) || return 1
    [ "$(jq -c .seats <<<"$s1")" = "$(jq -c .seats <<<"$s2")" ] && return 0
    echo "attempt $attempt: the players met bots at tables of their own ($(jq -c .seats <<<"$s1") / $(jq -c .seats <<<"$s2")): their searches came more than the match-up's wait apart; the pair starts again" >&2
    kill "${client_pid[1]}" "${client_pid[2]}" 2>/dev/null
    wait "${client_pid[1]}" "${client_pid[2]}" 2>/dev/null
    for k in 1 2; do
      mv "$dir/p$k.out" "$dir/p$k.out.$attempt"
      mv "$dir/p$k.err" "$dir/p$k.err.$attempt"
      rm -rf "$dir/p$k"
      touch "$dir/p$k.out"
    done
  done
  echo "the players never met at one table in three attempts" >&2
  return 1
}

# Both players end with the same places and board (E1 is player 1's match_end line).
same_end() {
  local e1=$1 e2
  e2=$(wait_for "$dir/p2.out" match_end 900)
  [ "$(jq -c .places <<<"$e1")" = "$(jq -c .places <<<"$e2")" ] ||
    { echo "different places: $e1 / $e2" >&2; return 1; }
  [ "$(jq -r .board <<<"$e1")" = "$(jq -r .board <<<"$e2")" ] ||
    { echo "different boards: $e1 / $e2" >&2; return 1; }
  echo "both players agree: $(jq -c .places <<<"$e1")"
}

agree() {
  start_server
  start_pair || return 1
  same_end "$(wait_for "$dir/p1.out" match_end 900)"
}

# One outage of player 1's link, both ways, for SECONDS once the match is under way; prints how
# the return went: "back TOOK", "kept" (the old connection outlived it) or "ended" (the match
# ended first). Fails when player 1 lost its session or took more than 3 s.
outage_once() {
  local seconds=$1 seen next took
  seen=$(wc -l <"$dir/p1.out")
  "$badnet" outage-start "$BADNET_NAME" c1
  sleep "$seconds" # the outage's length: the fault this journey makes
  "$badnet" outage-end "$BADNET_NAME" c1
  local back
  back=$(now)
  next=$(grep -m1 -E '"event":"(match_end|signed_in)"|"state":"back"|"name":"LoginSplash"' \
    < <(timeout "$(cap 900)" tail -n +$((seen + 1)) -f "$dir/p1.out")) ||
    { echo "player 1 neither finished nor came back:" >&2; cat "$dir/p1.out" >&2; return 1; }
  took=$(since "$back")
  # The match may end while the player is away (the server plays its seat meanwhile): the return
  # is refused for the room that is gone, and the device goes to the menu, which says so.
  if [[ "$(jq -r .event <<<"$next")" =~ ^(signed_in|scene)$ ]] &&
    grep -q "the service refused it: no room with this name" "$dir/p1.err"; then
    echo ended
    return 0
  fi
  case "$(jq -r .event <<<"$next")" in
    signed_in) echo "player 1 lost its seat: it is in the menu $took s after the link came back" >&2; return 1 ;;
    scene) echo "player 1's session ended: it signs in again ($took s after the link came back)" >&2; return 1 ;;
    link)
      awk -v t="$took" 'BEGIN { exit !(t <= 3) }' || { echo "player 1 took $took s to come back" >&2; return 1; }
      echo "back $took" ;;
    *) if grep -q '"state":"lost"' < <(tail -n +$((seen + 1)) "$dir/p1.out"); then echo ended; else echo kept; fi ;;
  esac
}

outage() {
  start_server
  start_pair || return 1
  # Under way: a few hand-overs seen by player 1.
  wait_for "$dir/p1.out" turn 120 4 >/dev/null
  local seen how result
  seen=$(wc -l <"$dir/p1.out")
  # The client finds its link silent (4 s without a frame), says so on the board ("link lost")
  # and tries new connections beside the old one, one every 0.25 s, each carrying its sign-in and
  # its seat in the handshake. When the link returns, the first one through replaces the silent
  # connection on the server and takes the seat back (or the old connection speaks again first):
  # "link back". It must not land in the menu ("signed_in").
  result=$(outage_once 5)
  case "$result" in
    back*)
      how=$(grep -m1 -oE "back on the same connection|taken back on a new connection" "$dir/p1.err" || true)
      echo "player 1 was back at its seat ${result#back } s after the link came back (${how:-no log of how})" ;;
    *) echo "player 1's return: $result" ;;
  esac
  echo "figure {\"journey\":\"outage\",\"back\":\"${result#back }\"}"
  local e1
  e1=$(wait_for "$dir/p1.out" match_end 900)
  if tail -n +$((seen + 1)) "$dir/p1.out" | grep -q '"event":"signed_in"'; then
    echo "player 1 signed in again after the outage instead of keeping its session" >&2
    return 1
  fi
  same_end "$e1"
}

# Outages of 5 s (BADNET_OUTAGES of them, default 6), one after another in one match, each once
# the board is calm again: after each return, the board must not show the notice again (back,
# lost, back) while nothing failed, and the player keeps its session.
flicker() {
  # A classic match: long enough for several outages one after another.
  plan="guest;table:Classic:TwoPlayer:1;auto;leave;quit"
  start_server
  start_pair || return 1
  wait_for "$dir/p1.out" turn 120 4 >/dev/null
  local outages=0 flickers=0 later=0 backs=() from errfrom result
  while [ "$(count_of "$dir/p1.out" match_end)" = 0 ] && [ $outages -lt "${BADNET_OUTAGES:-6}" ]; do
    from=$(wc -l <"$dir/p1.out")
    errfrom=$(wc -l <"$dir/p1.err")
    result=$(outage_once 5)
    outages=$((outages + 1))
    [ "$result" = ended ] && break
    [ "${result%% *}" = back ] && backs+=("${result#back }")
    # Calm again: six more hand-overs (or the end) before the next outage, the time in which a
    # return that was not one would show the notice again.
    wait_more_turns 6
    # The notice's states since this outage began: lost then back is one return. A flicker is a
    # return that was not one: the seat taken from the device right after it showed back (its
    # connection "Replaced" by its own late attempt). Another silence of the link later on (a
    # lossy link's retransmissions) is counted apart.
    local states n replaced
    states=$(tail -n +$((from + 1)) "$dir/p1.out" | grep -oE '"state":"(lost|back)"' | cut -d'"' -f4 | tr '\n' ' ')
    n=$(grep -o back <<<"$states" | wc -l)
    replaced=$(tail -n +$((errfrom + 1)) "$dir/p1.err" | grep -c "the link to the server is lost (Replaced)" || true)
    flickers=$((flickers + replaced))
    [ "$n" -gt $((1 + replaced)) ] && later=$((later + n - 1 - replaced))
    [ "$n" -gt 1 ] && echo "outage $outages: the notice went $states($replaced replaced)" >&2
    echo "outage $outages: $result; the notice went: ${states:-(not shown)}"
  done
  local list
  list=$(printf '%s,' "${backs[@]}")
  echo "figure {\"journey\":\"flicker\",\"outages\":$outages,\"flickers\":$flickers,\"later\":$later,\"back\":[${list%,}]}"
  [ "$outages" -gt 0 ] || { echo "the match ended before the first outage" >&2; return 1; }
  [ "$flickers" = 0 ] || { echo "$flickers return(s) flickered" >&2; return 1; }
  if [ "$result" != ended ] && [ "$(grep -c '"event":"signed_in"' "$dir/p1.out")" -gt 1 ]; then
    echo "player 1 signed in again instead of keeping its session" >&2
    return 1
  fi
  # The match goes on; the outage journey checks that both players end it alike.
}

stalled() {
  start_server
  # The master (player 2) opens the room on its slow link; the moment it prints the room, nothing
  # reaches it for 2.5 s (an outage "in"), across its bot countdown (1.25 s at this time scale)
  # and the bots' turn 0.75 s after its close request. The joiner (player 1, on a fast link)
  # starts then and its search reaches the server before the master's close does.
  start_client 2
  wait_for "$dir/p2.out" signed_in "$signin_deadline" >/dev/null
  wait_for "$dir/p2.out" room 120 >/dev/null
  local opened
  opened=$(now)
  "$badnet" outage-start "$BADNET_NAME" c2 in
  (
    sleep 2.5 # the stall's length
    "$badnet" outage-end "$BADNET_NAME" c2
  ) &
  start_client 1
  local s1 s2
  s1=$(wait_for "$dir/p1.out" match_start 120)
  s2=$(wait_for "$dir/p2.out" match_start 120)
  [ "$(jq -c .seats <<<"$s1")" = "$(jq -c .seats <<<"$s2")" ] || { echo "different tables: $s1 / $s2" >&2; return 1; }
  if [ "$(jq '.seats | length' <<<"$s1")" != 2 ] || jq -e '.seats | map(startswith("_BOT")) | any' <<<"$s1" >/dev/null; then
    # The race needs the joiner's search at the server within the master's countdown and pause
    # (2 s of wall time at this scale): say when the joiner's room came, so a slow machine shows.
    local r1
    r1=$(grep -m1 '"event":"room"' "$dir/p1.out" || echo none)
    echo "a bot took a player's seat: $s1 (the joiner's room $r1 came $(since "$opened") s after the master's)" >&2
    return 1
  fi
  echo "both devices start the same table: $(jq -c .seats <<<"$s1")"
}

# The master alone at a two-seat table: the moment its room opens, its link carries nothing either
# way for 4.5 s, across its bot countdown (1.25 s at this time scale), its close request and the
# server's bot pause (0.75 s). The server fills the table meanwhile; the master must keep its
# session and start the match within 3 s of the link's return.
botstall() {
  start_server
  start_client 1
  wait_for "$dir/p1.out" signed_in "$signin_deadline" >/dev/null
  wait_for "$dir/p1.out" room 120 >/dev/null
  "$badnet" outage-start "$BADNET_NAME" c1
  sleep "${BADNET_STALL:-4.5}" # the stall's length
  "$badnet" outage-end "$BADNET_NAME" c1
  local back start delay signins
  back=$(now)
  start=$(wait_for "$dir/p1.out" match_start 120)
  delay=$(since "$back")
  # A session that ended goes through the sign-in scene again (straight back to its held seat).
  signins=$(grep -c '"name":"LoginSplash"' "$dir/p1.out" || true)
  echo "figure {\"journey\":\"botstall\",\"delay\":$delay,\"signins\":$signins}"
  jq -e '.seats | length == 2' <<<"$start" >/dev/null || { echo "not a table of two: $start" >&2; return 1; }
  [ "$signins" = 1 ] || { echo "the master's session ended in the stall: it signed in $signins times" >&2; return 1; }
  awk -v t="$delay" 'BEGIN { exit !(t <= 3) }' ||
    { echo "the match started $delay s after the link's return (at most 3 s)" >&2; return 1; }
  echo "the match started $delay s after the link's return, on the first session"
}

if ! "$journey"; then
  keep=1
  exit 1
fi

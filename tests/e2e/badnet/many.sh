#!/usr/bin/env bash
# Runs one bad-network journey many times, some side by side, and sums up its figures.
#   many.sh SERVER_BIN CLIENT_BIN WORK_DIR JOURNEY RUNS [AT_ONCE]
# botstall: how many matches started within 3 s of the stall's end, the median and worst delay,
# and how many sessions ended; flicker (and outage): the outages, the returns that flickered,
# and the median and worst time back. Each run's output is kept in WORK_DIR/many-JOURNEY/.
set -uo pipefail
server_bin=$1 client_bin=$2 work=$3 journey=$4 runs=$5 atonce=${6:-4}
here=$(cd "$(dirname "$0")" && pwd)
out="$work/many-$journey"
rm -rf "$out"
mkdir -p "$out"
for i in $(seq 1 "$runs"); do
  while [ "$(jobs -rp | wc -l)" -ge "$atonce" ]; do wait -n; done
  ("$here/journeys.sh" "$server_bin" "$client_bin" "$work" "$journey" >"$out/$i.log" 2>&1; echo $? >"$out/$i.rc") &
done
wait
passed=0
for i in $(seq 1 "$runs"); do [ "$(cat "$out/$i.rc")" = 0 ] && passed=$((passed + 1)); done
echo "$journey: $runs runs, $passed passed (logs in $out)"
grep -h '^figure ' "$out"/*.log | cut -d' ' -f2- | jq -s -r '
  def median: sort | if length == 0 then null elif length % 2 == 1 then .[length / 2 | floor]
                     else (.[length / 2 - 1] + .[length / 2]) / 2 end;
  if .[0].journey == "botstall" then
    (map(.delay)) as $d
    | "matches started: \(length); within 3 s of the stall'"'"'s end: \($d | map(select(. <= 3)) | length); " +
      "delay median \($d | median) s, worst \($d | max) s; sessions ended: \(map(select(.signins > 1)) | length)"
  elif .[0].journey == "flicker" then
    (map(.back) | add | map(tonumber)) as $b
    | "outages: \(map(.outages) | add); flickered: \(map(.flickers) | add); lost again later: " +
      "\(map(.later // 0) | add); back after the link: " +
      "median \($b | median) s, worst \($b | max) s over \($b | length) returns"
  else
    (map(.back | tonumber? // empty)) as $b
    | "returns: \($b | length); back median \($b | median) s, worst \($b | max) s"
  end'
[ "$passed" = "$runs" ]

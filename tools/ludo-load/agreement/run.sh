#!/usr/bin/env bash
# One load run beside two measurements that owe nothing to ludo-load's own counting: the kernel's
# count of the server's socket calls (perf's syscall tracepoints, for the frames it wrote and read)
# and a second client's keep-alive round trips (ping-probe.py) under the same load.
#
# usage: tools/ludo-load/agreement/run.sh relay|refereed CLIENTS ROOMS EVENTS_PER_SEC SECONDS
#   env: BUILD (default build), SERVER_CPUS (8), LOAD_CPUS (9-10), PROBE_CPUS (11), BUSY_POLL (set: --busy-poll)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${BUILD:-$root/build}
mode=$1 clients=$2 rooms=$3 rate=$4 seconds=$5
server_cpus=${SERVER_CPUS:-8} load_cpus=${LOAD_CPUS:-9-10} probe_cpus=${PROBE_CPUS:-11}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
flags=()
[ "$mode" = refereed ] && flags+=(--refereed)
[ -n "${BUSY_POLL:-}" ] && flags+=(--busy-poll)
"$build/tools/ludo-load/ludo-load" --spawn-server "$build/server/ludo-server" --server-cpus "$server_cpus" \
  --load-cpus "$load_cpus" --clients "$clients" --rooms "$rooms" --events-per-sec "$rate" --seconds "$seconds" \
  "${flags[@]}" >"$out/load.json" 2>"$out/load.err" &
load_pid=$!
for _ in $(seq 600); do grep -q "measuring for" "$out/load.err" && break; sleep 0.1; done
server_pid=$(pgrep -P "$load_pid" -x ludo-server)
port=$(ss -ltnpH | grep "pid=$server_pid," | head -1 | awk '{print $4}' | sed 's/.*://')
window=$((seconds - 4))
sleep 1
taskset -c "$probe_cpus" python3 "$here/ping-probe.py" 127.0.0.1 "$port" "$window" 200 >"$out/probe.json" &
probe_pid=$!
# Writes as they are asked for; reads only those that brought data (a read that finds nothing
# waiting, as a reactor's first try often does, carries no frame).
events=()
for call in sendmsg sendto write writev; do events+=(-e "syscalls:sys_enter_$call"); done
for call in recvmsg recvfrom read readv; do events+=(-e "syscalls:sys_exit_$call" --filter 'ret > 0'); done
perf stat -x, "${events[@]}" -p "$server_pid" -- sleep "$window" 2>"$out/perf.csv"
wait "$probe_pid"
wait "$load_pid" || true
python3 - "$out" "$window" <<'PY'
import json, sys
out, window = sys.argv[1], float(sys.argv[2])
load = json.loads(open(f"{out}/load.json").read().strip().splitlines()[-1])
probe = json.loads(open(f"{out}/probe.json").read())
calls = {}
for line in open(f"{out}/perf.csv"):
    parts = line.strip().split(",")
    if len(parts) > 2 and parts[2].startswith("syscalls:"):
        calls[parts[2].split("_", 3)[-1]] = int(parts[0]) if parts[0].isdigit() else 0
probe_rate = probe["probe_pings"] / window
writes = sum(calls.get(k, 0) for k in ("sendmsg", "sendto", "write", "writev")) / window - probe_rate
reads = sum(calls.get(k, 0) for k in ("recvmsg", "recvfrom", "read", "readv")) / window - probe_rate
def ratio(a, b):
    return f"{a / b:.3f}" if b else "-"
print(json.dumps({
    "mode": load["mode"], "events_per_sec": load["events_per_sec"], "load_saturated": load["load_saturated"],
    "load_frames_heard_per_sec": load["frames_heard_per_sec"], "server_write_calls_per_sec": round(writes),
    "heard_over_writes": ratio(load["frames_heard_per_sec"], writes),
    "load_frames_sent_per_sec": load["frames_sent_per_sec"], "server_read_calls_per_sec": round(reads),
    "sent_over_reads": ratio(load["frames_sent_per_sec"], reads),
    "load_ping_p50_us": load["ping_p50_us"], "probe_ping_p50_us": probe["probe_ping_p50_us"],
    "load_ping_p99_us": load["ping_p99_us"], "probe_ping_p99_us": probe["probe_ping_p99_us"],
    "answer_p50_us": load["answer_p50_us"], "answer_p99_us": load["answer_p99_us"],
    "delivery_p50_us": load["delivery_p50_us"], "delivery_p99_us": load["delivery_p99_us"],
    "server_cpu_share": load["server_cpu_share"], "load_busiest_thread": load["load_busiest_thread"],
    "load_loop_lag_p99_us": load["load_loop_lag_p99_us"],
    "load_core_wait_ms_per_sec": load["load_core_wait_ms_per_sec"], "errors": load["errors"],
    "unknown_frames": load["unknown_frames"], "malformed_frames": load["malformed_frames"], "calls": calls}))
PY

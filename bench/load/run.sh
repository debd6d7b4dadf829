#!/usr/bin/env bash
# Load benchmark: SESSIONS concurrent corporate sessions (default 500), each
# running the client's start-up queries, against one zelmarcd on loopback with
# the small demo database; baseline: one session alone against a fresh server.
# At most RAMP sessions (default 25) are starting up at once, as users arrive;
# every session stays connected and signed on until the last has started up.
# Each run starts a fresh server for the baseline and for the load, reads the
# server's peak memory (VmHWM) before stopping it, and takes the driver's
# start-up and sign-on times. Prints medians over RUNS runs (default 3) and the
# ratios: load against baseline, p99 against p50.
#   bench/load/run.sh [BUILD_DIR]     (SESSIONS=, RUNS=, RAMP=, DEADLINE= seconds per run)
# Needs zelmarcd and bench_load_driver built in BUILD_DIR, and python3.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
sessions=${SESSIONS:-500}
runs=${RUNS:-3}
deadline=${DEADLINE:-600}
ramp=${RAMP:-25}
zelmarcd="$build/server/zelmarcd"
driver="$build/bench/bench_load_driver"
for tool in "$zelmarcd" "$driver"; do [ -x "$tool" ] || { echo "missing $tool (build it first)" >&2; exit 1; }; done
# Every session holds a socket in the driver and a socket and database files in
# the server.
ulimit -n "$(ulimit -Hn)"

work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
[ -f "$work/certs/ca.pem" ] || "$zelmarcd" certs --dir "$work/certs" >/dev/null
[ -f "$work/demo.db" ] || "$zelmarcd" demo --db "$work/demo.db" --size small --seed 1 --files "$work/files" >/dev/null
# The corporate logins of the small demo, used in turn by the sessions.
awk -F'\t' '$1=="corp" && $2!="BIGCORP"{print $2 "\t" $3}' db/demo-logins.tsv >"$work/logins"

# Options that raise the server's session caps, where this server has them.
server_args=()
help=$("$zelmarcd" --help 2>&1 || true; "$zelmarcd" 2>&1 || true)
for opt in max-sessions max-sessions-per-peer; do
  grep -q -- "--$opt " <<<"$help" && server_args+=("--$opt" "$((sessions + 16))")
done

server=
stop_server() {
  [ -n "$server" ] || return 0
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
}
trap stop_server EXIT

# One measured run of N sessions against a fresh server (a fresh copy of the db).
measure() {
  local n=$1 out=$2
  cp "$work/demo.db" "$work/run.db"
  rm -f "$work/run.db-wal" "$work/run.db-shm"
  : >"$work/server.out"
  "$zelmarcd" serve --db "$work/run.db" --listen 127.0.0.1:0 --cert "$work/certs/server.pem" \
    --key "$work/certs/server.key" --files "$work/files" --spool "$work/spool" --log-level warning \
    "${server_args[@]}" >"$work/server.out" 2>"$work/server.log" &
  server=$!
  for _ in $(seq 200); do grep -q '^listening on' "$work/server.out" && break; sleep 0.05; done
  local port
  port=$(sed -n 's/^listening on 127.0.0.1://p' "$work/server.out")
  [ -n "$port" ] || { cat "$work/server.log" >&2; echo "zelmarcd did not start" >&2; exit 1; }
  local figures
  if ! figures=$("$driver" 127.0.0.1 "$port" "$work/certs/ca.pem" "$n" "$work/logins" "$deadline" "$ramp"); then
    echo "$figures" >&2; tail -5 "$work/server.log" >&2
    echo "load run of $n sessions failed" >&2; exit 1
  fi
  local hwm
  hwm=$(awk '/^VmHWM/{print $2}' "/proc/$server/status")
  stop_server
  echo "$figures vmhwm_kb=$hwm" >>"$out"
  echo "  $n sessions: $figures vmhwm_kb=$hwm" >&2
}

: >"$work/baseline.txt"; : >"$work/load.txt"
for r in $(seq "$runs"); do
  echo "run $r of $runs" >&2
  measure 1 "$work/baseline.txt"
  measure "$sessions" "$work/load.txt"
done

python3 - "$work/baseline.txt" "$work/load.txt" "$ramp" <<'PY'
import statistics, sys
ramp = sys.argv[3]
def read(path):
    rows = [dict(kv.split("=") for kv in line.split()) for line in open(path) if line.strip()]
    return {k: statistics.median(float(r[k]) for r in rows) for k in rows[0]}
b, l = read(sys.argv[1]), read(sys.argv[2])
n = int(l["sessions"])
print(f"medians of {sum(1 for _ in open(sys.argv[2]))} runs; errors: baseline {int(b['errors'])}, load {int(l['errors'])}")
print(f"baseline 1 session : start-up {b['startup_p50']:.3f} s (sign-on {b['signon_p50']:.3f} s), "
      f"server peak {b['vmhwm_kb']/1024:.1f} MiB")
print(f"load {n} sessions (at most {ramp} starting at once): all started up in {l['wall']:.2f} s; start-up p50 {l['startup_p50']:.3f} s, "
      f"p99 {l['startup_p99']:.3f} s; sign-on p50 {l['signon_p50']:.3f} s, p99 {l['signon_p99']:.3f} s")
print(f"  sign-on share of start-up time {l['signon_share']*100:.0f}% (baseline {b['signon_share']*100:.0f}%)")
print(f"  server peak {l['vmhwm_kb']/1024:.1f} MiB, "
      f"{(l['vmhwm_kb']-b['vmhwm_kb'])/1024/max(n-1,1)*1024:.0f} KiB per added session")
print(f"ratios: p99 start-up / baseline start-up {l['startup_p99']/b['startup_p50']:.1f}; "
      f"p99 / p50 under load {l['startup_p99']/l['startup_p50']:.2f} "
      f"(sign-on wait {l['signon_p99']/l['signon_p50']:.2f}); "
      f"peak memory load / baseline {l['vmhwm_kb']/b['vmhwm_kb']:.2f}")
PY

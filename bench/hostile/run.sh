#!/usr/bin/env bash
# What hostile requests cost the server: each one is sent by zsql as a corporate
# login of the demo database to a zelmarcd with a 5-second statement deadline,
# and the script reports how long it took against that deadline (the figure:
# at most deadline + 1 s) and how much it grew the server's peak resident memory
# (at most 64 MiB). Then four sessions send steps as slow as the bounds allow, the
# server gets SIGTERM, and the time it takes to exit is reported against its
# grace. Each request runs RUNS times; medians are printed.
#
#   bench/hostile/run.sh                 # uses ./build, the SQLite demo database
#   BUILD_DIR=build-x RUNS=5 bench/hostile/run.sh
#   RUNS=1 DEADLINE=1 GRACE=1 bench/hostile/run.sh     (a smoke run)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
RUNS=${RUNS:-3}
DEADLINE=${DEADLINE:-5}
GRACE=${GRACE:-5}

cmake --build "$BUILD_DIR" --target zsql zelmarcd >/dev/null
ZSQL=$BUILD_DIR/tools/zsql
ZELMARCD=$BUILD_DIR/server/zelmarcd

WORK=$(mktemp -d -t davu-hostile-XXXXXX)
SERVER_PID=
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

"$ZELMARCD" demo --db "$WORK/demo.db" >/dev/null
"$ZELMARCD" certs --dir "$WORK/certs" >/dev/null

start_server() {
    "$ZELMARCD" serve --db "$WORK/demo.db" --listen 127.0.0.1:0 --cert "$WORK/certs/server.pem" \
        --key "$WORK/certs/server.key" --statement-timeout "$DEADLINE" --shutdown-grace "$GRACE" \
        >"$WORK/out" 2>"$WORK/log" &
    SERVER_PID=$!
    for _ in $(seq 100); do
        grep -q '^listening on' "$WORK/out" 2>/dev/null && break
        sleep 0.1
    done
    PORT=$(sed -n 's/^listening on 127.0.0.1://p' "$WORK/out")
}
peak_kib() { awk '/^VmHWM/ {print $2}' "/proc/$SERVER_PID/status"; }
now() { date +%s.%N; }
zsql() {
    echo harbor-demo | "$ZSQL" --host 127.0.0.1 --port "$PORT" --ca "$WORK/certs/ca.pem" --user HARBORHQ \
        --password-stdin "$@" >/dev/null 2>&1 || true
}

A30K=$(head -c 30000 /dev/zero | tr '\0' x)
A16K=$(head -c 16000 /dev/zero | tr '\0' y)
B16K=$(head -c 16000 /dev/zero | tr '\0' z)
chain() { local out=":a" i; for ((i = 1; i < $1; i++)); do out+="||:a"; done; echo "$out"; }
wide() { local col="($(chain 90))" out="" i; for ((i = 0; i < $1; i++)); do out+="${out:+, }$col"; done; echo "$out"; }
trims() { local out="" i; for ((i = 0; i < 40; i++)); do out+="${out:+ || }trim(:a, :b)"; done; echo "$out"; }

declare -a NAMES SQLS ARGS
add() { NAMES+=("$1"); SQLS+=("$2"); ARGS+=("$3"); }
add "concatenation, 400 deep"     "SELECT $(chain 400)"                "--param a=$A30K"
add "concatenation, 200 x 90"     "SELECT $(wide 200)"                 "--param a=$A30K"
add "40 trims of 16 KB"           "SELECT $(trims)"                    "--param a=$A16K --param b=$B16K"
add "printf padding"              "SELECT length(printf('%.*c', 2000000000, 'x'))" ""
add "recursive doubling"          "WITH RECURSIVE n(i, s) AS (SELECT 1, :a UNION ALL SELECT i + 1, s || s FROM n WHERE i < 40) SELECT max(length(s)) FROM n" "--param a=$A30K"
add "endless recursion"           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n" ""
add "quoted schema name"          "SELECT count(*) FROM 'main'.AR_CUSTS" ""

start_server
# One sign-on first: its Argon2id check takes 64 MiB once, which is no request's doing.
zsql -c "SELECT 1"
printf '%-28s %12s %14s %16s\n' request "median s" "/ deadline" "peak growth KiB"
for i in "${!NAMES[@]}"; do
    times=()
    growth=0
    for _ in $(seq "$RUNS"); do
        before=$(peak_kib)
        t0=$(now)
        # shellcheck disable=SC2086
        zsql -c "${SQLS[$i]}" ${ARGS[$i]}
        t1=$(now)
        after=$(peak_kib)
        times+=("$(echo "$t1 - $t0" | bc -l)")
        [ $((after - before)) -gt "$growth" ] && growth=$((after - before))
    done
    median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    printf '%-28s %12.2f %14.2f %16d\n' "${NAMES[$i]}" "$median" "$(echo "$median / $DEADLINE" | bc -l)" "$growth"
done

# Shutdown while four sessions send the slowest steps the bounds allow.
SLOW="WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(trim(:a, :b)) FROM n"
A4K=$(head -c 4000 /dev/zero | tr '\0' y)
B4K=$(head -c 4000 /dev/zero | tr '\0' z)
for _ in 1 2 3 4; do zsql -c "$SLOW" --param "a=$A4K" --param "b=$B4K" & done
sleep 2
t0=$(now)
kill -TERM "$SERVER_PID"
status=0
wait "$SERVER_PID" || status=$?
t1=$(now)
SERVER_PID=
wait || true
printf 'shutdown with 4 busy sessions: %.2f s (grace %d s), exit code %d\n' "$(echo "$t1 - $t0" | bc -l)" "$GRACE" "$status"

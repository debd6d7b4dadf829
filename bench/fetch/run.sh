#!/usr/bin/env bash
# Whole-result fetch: zsql against zelmarcd versus psql against PostgreSQL 15,
# both over TLS on loopback, the same 1,000,000 rows of 10 columns on both
# sides. The peer is `psql -At` (unaligned, tuples only, tab-separated: plain
# rows as zsql prints them); psql's default aligned output, which holds the whole
# result to work out column widths, is timed too but only for reference. Prints
# the medians, the ratio zsql / psql -At (the figure; target <= 1.0), the cost
# of connecting and signing on apart from the data path (zsql's sign-on checks
# an Argon2id hash; the psql cluster trusts its local user), the time a remote
# query takes to open the same rows, and the server's peak resident memory for
# 100k and 1M rows (it must not grow with the size of the result, because rows
# are streamed).
#
#   bench/fetch/run.sh                 # uses ./build
#   BUILD_DIR=build-x RUNS=5 bench/fetch/run.sh
#   ROWS=2000 RUNS=1 bench/fetch/run.sh      (a smoke run)
#
# A private PostgreSQL cluster is made in a temporary folder and stopped at the
# end; nothing outside that folder is touched.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in /*) ;; *) BUILD_DIR=$ROOT/$BUILD_DIR ;; esac
ROWS=${ROWS:-1000000}
RUNS=${RUNS:-5}
PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}

for tool in hyperfine python3 sqlite3 "$PGBIN/initdb" "$PGBIN/pg_ctl" psql; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
cmake --build "$BUILD_DIR" --target zsql zelmarcd bench_open_query >/dev/null
ZSQL=$BUILD_DIR/tools/zsql
ZELMARCD=$BUILD_DIR/server/zelmarcd
OPEN_QUERY=$BUILD_DIR/bench/bench_open_query

WORK=$(mktemp -d -t davu-fetch-XXXXXX)
chmod 755 "$WORK"
SERVER_PID=
cleanup() {
    [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
    [ -f "$WORK/pg/data/postmaster.pid" ] && as_pg "$PGBIN/pg_ctl" -D "$WORK/pg/data" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# PostgreSQL refuses to run as root; the cluster then belongs to "postgres".
as_pg() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

echo "== data: $ROWS rows of 10 columns"
# The same values on both sides, computed from the row number.
COMMON="i, 'C' || (i % 1000), 'Customer ' || i, i % 100, (i % 1000000) / 100.0, i * 1.5"
TAIL="'Note ' || (i % 37), CASE WHEN i % 2 = 0 THEN 'Y' ELSE 'N' END, (i % 100000) / 10.0"
SQLITE_ROWS="WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < $ROWS)
  SELECT $COMMON, date('2020-01-01', '+' || (i % 1000) || ' days'), $TAIL FROM s"
PG_ROWS="SELECT $COMMON, date '2020-01-01' + (i % 1000), $TAIL FROM generate_series(1, $ROWS) AS s(i)"

"$ZELMARCD" init --db "$WORK/zelmarc.db" >/dev/null
"$ZELMARCD" certs --dir "$WORK/certs" >/dev/null
sqlite3 "$WORK/zelmarc.db" <<SQL
CREATE TABLE t (id INTEGER, code VARCHAR(8), name VARCHAR(30), qty SMALLINT, price CURRENCY,
  amount DOUBLE, day DATE, note VARCHAR(40), flag VARCHAR(1), total CURRENCY);
INSERT INTO t $SQLITE_ROWS;
INSERT INTO SY_USERS ("User Name", "Full Name") VALUES ('BENCH', 'Bench');
SQL
# A staff login: a corporate one reads only its account's confined tables.
printf 'bench-pw\n' > "$WORK/pw"
"$ZELMARCD" passwd --db "$WORK/zelmarc.db" --login BENCH --staff < "$WORK/pw" >/dev/null

mkdir -p "$WORK/pg"
chown postgres "$WORK/pg" 2>/dev/null || true
as_pg "$PGBIN/initdb" -D "$WORK/pg/data" -A trust -U bench >/dev/null
cp "$WORK/certs/server.pem" "$WORK/certs/server.key" "$WORK/pg/data/"
chown postgres "$WORK/pg/data/server.pem" "$WORK/pg/data/server.key" 2>/dev/null || true
chmod 600 "$WORK/pg/data/server.key"
PGPORT=$(free_port)
as_pg "$PGBIN/pg_ctl" -D "$WORK/pg/data" -l "$WORK/pg/log" -w start \
    -o "-p $PGPORT -k $WORK/pg -c listen_addresses=127.0.0.1 -c ssl=on -c ssl_cert_file=server.pem -c ssl_key_file=server.key" >/dev/null
PSQL_CONN="host=127.0.0.1 port=$PGPORT user=bench dbname=postgres sslmode=verify-full sslrootcert=$WORK/certs/ca.pem"
# Unaligned, tuples only, tab-separated: rows as plain text, as zsql prints them.
PSQL_AT="psql \"$PSQL_CONN\" -At -F \"\$(printf '\\t')\""
psql "$PSQL_CONN" -q -v ON_ERROR_STOP=1 <<SQL
CREATE TABLE t (id integer, code varchar(8), name varchar(30), qty smallint, price numeric(19,4),
  amount double precision, day date, note varchar(40), flag varchar(1), total numeric(19,4));
INSERT INTO t $PG_ROWS;
VACUUM ANALYZE t;
SQL

start_server() {
    "$ZELMARCD" serve --db "$WORK/zelmarc.db" --listen 127.0.0.1:0 \
        --cert "$WORK/certs/server.pem" --key "$WORK/certs/server.key" >"$WORK/serve.out" 2>"$WORK/serve.log" &
    SERVER_PID=$!
    for _ in $(seq 100); do
        grep -q '^listening on' "$WORK/serve.out" 2>/dev/null && break
        sleep 0.1
    done
    ZPORT=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$WORK/serve.out")
    [ -n "$ZPORT" ] || { cat "$WORK/serve.log" >&2; exit 1; }
}
stop_server() {
    kill "$SERVER_PID"; wait "$SERVER_PID" 2>/dev/null || true; SERVER_PID=
}
zsql_cmd() {
    echo "$ZSQL --host 127.0.0.1 --port $ZPORT --ca $WORK/certs/ca.pem --user BENCH --app ZonveyAR --password-stdin -c \"$1\" < $WORK/pw > /dev/null"
}

echo "== check: both sides print the same rows (first 3)"
start_server
eval "$ZSQL --host 127.0.0.1 --port $ZPORT --ca $WORK/certs/ca.pem --user BENCH --app ZonveyAR --password-stdin \
    -c 'SELECT * FROM t ORDER BY id LIMIT 3' < $WORK/pw"
eval "$PSQL_AT -c \"SELECT * FROM t ORDER BY id LIMIT 3\""

echo "== time: SELECT * FROM t ($RUNS runs each)"
hyperfine --warmup 1 --runs "$RUNS" --export-json "$WORK/fetch.json" \
    -n zsql "$(zsql_cmd 'SELECT * FROM t')" \
    -n psql-At "$PSQL_AT -c \"SELECT * FROM t\" > /dev/null" \
    -n psql-aligned "psql \"$PSQL_CONN\" -c \"SELECT * FROM t\" > /dev/null" \
    -n zsql-signon-only "$(zsql_cmd 'SELECT 1')" \
    -n psql-At-connect-only "$PSQL_AT -c \"SELECT 1\" > /dev/null" \
    -n remote-query-open "$OPEN_QUERY 127.0.0.1 $ZPORT $WORK/certs/ca.pem BENCH 'SELECT * FROM t' < $WORK/pw > /dev/null"
stop_server

python3 - "$WORK/fetch.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
z, p, a = (r[n]["median"] for n in ("zsql", "psql-At", "psql-aligned"))
zs, ps = (r[n]["median"] for n in ("zsql-signon-only", "psql-At-connect-only"))
print(f"median zsql {z:.3f} s, psql -At {p:.3f} s: ratio zsql / psql -At {z / p:.2f} (the figure; target <= 1.0)")
print(f"  (psql aligned, for reference only: {a:.3f} s)")
print(f"connect and sign-on alone (SELECT 1): zsql {zs:.3f} s (Argon2id check), psql -At {ps:.3f} s (trust)")
print(f"data path alone (whole run minus SELECT 1): zsql {z - zs:.3f} s, psql -At {p - ps:.3f} s, "
      f"ratio {(z - zs) / (p - ps):.2f}")
q = r["remote-query-open"]["median"]
print(f"remote query open of the same rows (client keeps them all): {q:.3f} s, ratio to zsql {q / z:.2f}")
PY

echo "== server peak memory (VmHWM of a fresh server per fetch)"
for n in $((ROWS / 10)) $ROWS; do
    start_server
    eval "$(zsql_cmd "SELECT * FROM t LIMIT $n")"
    hwm=$(awk '/VmHWM/ {print $2}' "/proc/$SERVER_PID/status")
    stop_server
    echo "rows $n: server VmHWM ${hwm} kB"
done
echo "== client peak memory"
start_server
/usr/bin/time -f "zsql max RSS %M kB for $ROWS rows" \
    "$ZSQL" --host 127.0.0.1 --port "$ZPORT" --ca "$WORK/certs/ca.pem" --user BENCH --app ZonveyAR --password-stdin \
    -c "SELECT * FROM t" < "$WORK/pw" > /dev/null
stop_server

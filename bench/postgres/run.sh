#!/usr/bin/env bash
# zelmarcd on PostgreSQL against zelmarcd on SQLite and against psql.
#   1. The large-account export (`davu --export` as BIGCORP on the large demo):
#      a PostgreSQL-backed server against an SQLite-backed one on the same data,
#      and against psql running the same SELECT texts (translated by
#      `zelmarcd translate`) on the same PostgreSQL database.
#   2. A 1,000,000-row fetch (zsql as staff) through the PostgreSQL-backed server
#      against psql -At running the translated text; the server's peak memory
#      for 100k and 1M rows (it must not grow with the result).
#
#   bench/postgres/run.sh [BUILD_DIR]          (default: build)
#   RUNS=5 ROWS=1000000 BENCH_DIR=/tmp/x bench/postgres/run.sh
#   PARTS=fetch bench/postgres/run.sh          (export, fetch or both: the default)
#   BENCH_DIR=/tmp/x bench/postgres/run.sh     (keeps the demo, its copy in the cluster and
#      the fetch table there between runs; a kept copy gets this build's schema again)
#   SIZE=small LOGIN=HARBORHQ ROWS=2000 RUNS=1 bench/postgres/run.sh
#      (a smoke run: the small demo and one of its accounts; default large, BIGCORP)
#
# A private PostgreSQL cluster (scripts/pgcluster) in a temporary folder, stopped
# at the end. Figures: hyperfine medians and their ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${1:-build}
runs=${RUNS:-5}
rows=${ROWS:-1000000}
parts=${PARTS:-export,fetch}
size=${SIZE:-large}
login=${LOGIN:-BIGCORP}
case $build in /*) ;; *) build=$root/$build ;; esac
[ ! -f "$build/build.ninja" ] || cmake --build "$build" --target zelmarcd davu zsql >/dev/null
zelmarcd="$build/server/zelmarcd"
davu="$build/src/davu/davu"
zsql="$build/tools/zsql"
for tool in hyperfine psql python3; do command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }; done

work=${BENCH_DIR:-$(mktemp -d /tmp/davu-pgbench-XXXXXX)}
mkdir -p "$work"
# Under root the cluster runs as its own user (scripts/pgcluster), who must reach
# the cluster's folder inside a fresh temporary one (made private by mktemp).
[ -n "${BENCH_DIR:-}" ] || chmod 755 "$work"
pids=()
# Every server started, including one already stopped on purpose: a failed kill
# must not end the clean-up before the cluster is stopped.
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  scripts/pgcluster stop "$work/pg" >/dev/null 2>&1 || true
}
trap cleanup EXIT

[ -f "$work/certs/ca.pem" ] || "$zelmarcd" certs --dir "$work/certs" >/dev/null
db="$work/$size.db"
[ -f "$db" ] || { echo "generating the $size demo (once per BENCH_DIR)..."; "$zelmarcd" demo --db "$db" --size "$size" --seed 1 --files "$work/files" >/dev/null; }
cluster=$(scripts/pgcluster start "$work/pg" | tail -1)
pguri() { printf '%s' "${cluster/\/postgres\?//$1?}"; }  # another database of the cluster
demo=$(pguri "$size")
if [ ! -f "$work/$size.copied" ]; then
  psql "$cluster" -qc "DROP DATABASE IF EXISTS $size" -c "CREATE DATABASE $size"
  echo "copying the $size demo into PostgreSQL..."
  "$zelmarcd" copy --from "$db" --to "$demo" >/dev/null
  psql "$demo" -qc "VACUUM ANALYZE"
  touch "$work/$size.copied"
else
  # A database kept from an earlier run (BENCH_DIR) gets this build's schema:
  # its roles, functions and policies are made again, its rows stay.
  "$zelmarcd" init --db "$demo" >/dev/null
fi

serve() {  # serve DB NAME: starts zelmarcd, sets endpoint_NAME and pid_NAME
  "$zelmarcd" serve --db "$1" --listen 127.0.0.1:0 --cert "$work/certs/server.pem" --key "$work/certs/server.key" \
    --files "$work/files" --spool "$work/spool" --log-level warning >"$work/$2.out" 2>"$work/$2.log" &
  local pid=$!
  pids+=("$pid")
  for _ in $(seq 200); do grep -q '^listening on' "$work/$2.out" 2>/dev/null && break; sleep 0.1; done
  local ep
  ep=$(sed -n 's/^listening on //p' "$work/$2.out")
  [ -n "$ep" ] || { cat "$work/$2.log" >&2; echo "zelmarcd did not start" >&2; exit 1; }
  printf -v "endpoint_$2" '%s' "$ep"
  printf -v "pid_$2" '%s' "$pid"
}
rm -f "$work/export.json" "$work/fetch.json"
serve "$db" lite
serve "$demo" pg

password=$(awk -F'\t' -v login="$login" '$1=="corp" && $2==login{print $3}' db/demo-logins.tsv)
printf '%s\n' "$password" >"$work/password"

# The export's SELECT texts with the account's codes written in, translated.
IFS='|' read -r acct dept days < <(psql "$demo" -At -F '|' -c \
  "SELECT \"CorpAcctCode\", COALESCE(\"CorpDeptCode\",''), COALESCE(\"CAInvcHistoryDays\",0) FROM \"AR_CORPS\" WHERE \"CorpAcctLogin\"='$login'")
histdate=$(date -d "$(date +%F) - $days days" +%F)
: >"$work/baseline.sql"
. bench/export/queries.sh
while IFS= read -r -d ';' text; do
  [ -n "${text//[$'\n ']/}" ] || continue
  printf '%s;\n' "$(printf '%s' "$text" | "$zelmarcd" translate 2>/dev/null)" >>"$work/baseline.sql"
done < <(export_queries "$login" "$acct" "$dept" "$histdate")
# The same texts under the corporate login's role and settings, as a session runs
# them: what the row-level security itself costs, apart from the middleware.
{ printf "SET ROLE davu_corporate; SET search_path = davu_client, public;\n"
  printf "SELECT set_config('davu.login', '%s', false), set_config('davu.acct', '%s', false), set_config('davu.dept', '%s', false);\n" \
    "$login" "$acct" "$dept"
  cat "$work/baseline.sql"; } >"$work/baseline-confined.sql"

export_cmd() { echo "$davu $1 --ca $work/certs/ca.pem --export $work/export-$2 --user $login --password-stdin < $work/password"; }
bash -c "$(export_cmd "$endpoint_pg" pg)" || { echo "davu --export against PostgreSQL failed" >&2; exit 1; }
bash -c "$(export_cmd "$endpoint_lite" lite)" || { echo "davu --export against SQLite failed" >&2; exit 1; }
for f in "$work"/export-lite/*.csv; do
  cmp -s "$f" "$work/export-pg/$(basename "$f")" || echo "note: $(basename "$f") differs between the engines" >&2
done

if [[ $parts == *export* ]]; then
echo "== 1. $login export ($size demo, $runs runs each)"
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/export.json" \
  -n export-sqlite "$(export_cmd "$endpoint_lite" lite)" \
  -n export-postgres "$(export_cmd "$endpoint_pg" pg)" \
  -n psql "psql '$demo' -q -o /dev/null -f $work/baseline.sql" \
  -n psql-confined "psql '$demo' -q -o /dev/null -f $work/baseline-confined.sql" >&2

fi

if [[ $parts == *fetch* ]]; then
echo "== 2. $rows-row fetch"
fetchdb=$(pguri fetchbench)
if [ ! -f "$work/fetch.loaded" ]; then
  psql "$cluster" -qc "DROP DATABASE IF EXISTS fetchbench" -c "CREATE DATABASE fetchbench"
  rm -f "$work/empty.db"
  "$zelmarcd" init --db "$work/empty.db" >/dev/null
  "$zelmarcd" copy --from "$work/empty.db" --to "$fetchdb" >/dev/null
  psql "$fetchdb" -qc "INSERT INTO \"SY_USERS\" (\"User Name\", \"Full Name\") VALUES ('BENCH', 'Benchmark')"
  printf 'bench-staff\n' | "$zelmarcd" passwd --db "$fetchdb" --login BENCH --staff >/dev/null
  psql "$fetchdb" -q -v ON_ERROR_STOP=1 -c "INSERT INTO \"GL_ACHST\" (\"Entry #\", \"Major\", \"Sub\", \"Trans Type\", \"Trans Date\", \"Amount\", \"Description\")
    SELECT i, '1200', 'C' || (i % 1000), CASE WHEN i % 2 = 0 THEN 'PA' ELSE 'SA' END, date '2020-01-01' + (i % 1000),
      (i % 1000000) / 100.0, 'Entry ' || i FROM generate_series(1, $rows) AS s(i)" -c "VACUUM ANALYZE"
  touch "$work/fetch.loaded"
fi
printf 'bench-staff\n' >"$work/staffpw"
serve "$fetchdb" fetch
text='SELECT T."Entry #", T.Major, T.Sub, T."Trans Type", T."Trans Date", T.Amount, T.Description FROM GL_ACHST T'
pgtext=$(printf '%s' "$text" | "$zelmarcd" translate)
zsql_cmd() {
  local host=${endpoint_fetch%:*} port=${endpoint_fetch##*:}
  echo "$zsql --host $host --port $port --ca $work/certs/ca.pem --app ZonveyAR --user BENCH --password-stdin -c '$1' < $work/staffpw > /dev/null"
}
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/fetch.json" \
  -n zsql-postgres "$(zsql_cmd "$text")" \
  -n psql-At "psql '$fetchdb' -At -c '$pgtext' > /dev/null" \
  -n zsql-signon-only "$(zsql_cmd 'SELECT 1')" \
  -n psql-connect-only "psql '$fetchdb' -At -c 'SELECT 1' > /dev/null" >&2

hwm() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }
for n in $((rows / 10)) "$rows"; do
  kill "$pid_fetch"; wait "$pid_fetch" 2>/dev/null || true
  serve "$fetchdb" fetch
  bash -c "$(zsql_cmd "$text LIMIT $n")"
  echo "server VmHWM after $n rows: $(hwm "$pid_fetch") kB"
done

fi

python3 - "$work/export.json" "$work/fetch.json" <<'PY'
import json, os, statistics, sys
def medians(path):
    if not os.path.exists(path):
        return None
    return {r["command"]: statistics.median(r["times"]) for r in json.load(open(path))["results"]}
e, f = medians(sys.argv[1]), medians(sys.argv[2])
if e:
  print(f"export: sqlite {e['export-sqlite']:.3f} s, postgres {e['export-postgres']:.3f} s, psql {e['psql']:.3f} s")
  print(f"  ratio postgres / sqlite {e['export-postgres'] / e['export-sqlite']:.2f}")
  print(f"  ratio postgres / psql   {e['export-postgres'] / e['psql']:.2f}")
  print(f"  psql under the corporate role and its policies {e['psql-confined']:.3f} s: "
        f"ratio postgres / psql-confined {e['export-postgres'] / e['psql-confined']:.2f}")
if f:
  print(f"fetch: zsql via zelmarcd on postgres {f['zsql-postgres']:.3f} s, psql -At {f['psql-At']:.3f} s, "
        f"ratio {f['zsql-postgres'] / f['psql-At']:.2f}")
  zd = f['zsql-postgres'] - f['zsql-signon-only']
  pd = f['psql-At'] - f['psql-connect-only']
  print(f"  sign-on alone: zsql {f['zsql-signon-only']:.3f} s (Argon2id), psql {f['psql-connect-only']:.3f} s (trust); "
        f"data path alone: zsql {zd:.3f} s, psql {pd:.3f} s, ratio {zd / pd:.2f}")
PY

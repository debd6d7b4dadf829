#!/usr/bin/env bash
# Whole-process benchmark of `davu --export` on the large demo account against a
# baseline: the sqlite3 shell running the same SELECT texts on the server's
# database file and discarding the rows. Also the client's peak memory against
# the raw bytes of the rows it holds after all downloads.
#   bench/export/run.sh [BUILD_DIR]      (default: build)
#   SIZE=small LOGIN=HARBORHQ RUNS=1 bench/export/run.sh   (a smoke run: the small
#      demo and one of its accounts; default: the large demo, BIGCORP)
# Needs zelmarcd and davu built in BUILD_DIR, hyperfine, sqlite3, python3 and
# /usr/bin/time. Figures: medians of hyperfine runs; targets: time ratio <= 2.0,
# memory ratio <= 2.0. CPU seconds (client plus server against the shell) are
# printed too: on a loaded machine they are steadier than wall-clock times.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
zelmarcd="$build/server/zelmarcd"
davu="$build/src/davu/davu"
runs=${RUNS:-5}
size=${SIZE:-large}
login=${LOGIN:-BIGCORP}
for tool in "$zelmarcd" "$davu"; do [ -x "$tool" ] || { echo "missing $tool (build it first)" >&2; exit 1; }; done

work=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$work"
db="$work/$size.db"
[ -f "$work/certs/ca.pem" ] || "$zelmarcd" certs --dir "$work/certs" >/dev/null
[ -f "$db" ] || { echo "generating the $size demo (once per BENCH_DIR)..."; "$zelmarcd" demo --db "$db" --size "$size" --seed 1 --files "$work/files" >/dev/null; }

password=$(awk -F'\t' -v login="$login" '$1=="corp" && $2==login{print $3}' db/demo-logins.tsv)
printf '%s\n' "$password" >"$work/password"

"$zelmarcd" serve --db "$db" --listen 127.0.0.1:0 --cert "$work/certs/server.pem" --key "$work/certs/server.key" \
  --files "$work/files" --spool "$work/spool" --log-level warning >"$work/server.out" 2>"$work/server.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^listening on' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
endpoint=$(sed -n 's/^listening on //p' "$work/server.out")
[ -n "$endpoint" ] || { cat "$work/server.log" >&2; echo "zelmarcd did not start" >&2; exit 1; }

# The account's codes and history window, for the baseline's SQL texts.
IFS='|' read -r acct dept days < <(sqlite3 "$db" \
  "SELECT CorpAcctCode, COALESCE(CorpDeptCode,''), COALESCE(CAInvcHistoryDays,0) FROM AR_CORPS WHERE CorpAcctLogin='$login'")
today=$(date +%F)
histdate=$(date -d "$today - $days days" +%F)
. bench/export/queries.sh
{ echo ".output /dev/null"; export_queries "$login" "$acct" "$dept" "$histdate"; } >"$work/baseline.sql"
out="$work/export"
export_cmd="$davu $endpoint --ca $work/certs/ca.pem --export $out --user $login --password-stdin < $work/password"
baseline_cmd="sqlite3 -readonly $db < $work/baseline.sql"

# One checked run first: the export must succeed before it is timed.
bash -c "$export_cmd" || { echo "davu --export failed" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$server/stat"; }
server_before=$(ticks)
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  -n baseline "$baseline_cmd" -n export "$export_cmd" >&2

server_after=$(ticks)
/usr/bin/time -v bash -c "exec $export_cmd" 2>"$work/time.txt" >/dev/null
rss_kb=$(awk -F': ' '/Maximum resident set size/{print $2}' "$work/time.txt")

python3 - "$work/times.json" "$out" "$rss_kb" "$(( server_after - server_before ))" "$(getconf CLK_TCK)" "$(( runs + 1 ))" <<'PY'
import csv, json, statistics, sys
times = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = statistics.median(times["baseline"]["times"])
exp = statistics.median(times["export"]["times"])
# Raw bytes of the rows the client holds: text as UTF-8 bytes, every other
# non-empty cell 8 bytes (numbers, currency, dates), empty cells nothing.
numeric = {"OrderDate","InvoiceDate","TargetShip","LastOrderDate","OrderTotal","MaxOrderTotal","CustAnnualBudget",
           "CustLastBudget","CustMaxOrderTotal","AnnualBudget","LastYearBudget","YTDNumOrders","YTDPurchases",
           "YTDBudget","LastYTDNumOrders","LastYTDPurchases","LastYTDBudget","LastOrderQty","CurrentPrice",
           "MaxOrderQty","AnnualBudgetQty","LastYearBudgetQty","YTDQty","YTDBudgetQty","LastYTDQty",
           "LastYTDBudgetQty","OrderQty"}
raw = 0
rows = {}
for name in ["locations", "invoices", "orders", "products", "prodhist"]:
    with open(f"{sys.argv[2]}/{name}.csv", newline="", encoding="utf-8") as f:
        r = csv.reader(f)
        header = next(r)
        n = 0
        for row in r:
            n += 1
            for h, v in zip(header, row):
                if v:
                    raw += 8 if h in numeric else len(v.encode("utf-8"))
        rows[name] = n
rss = int(sys.argv[3]) * 1024
# CPU seconds per run: what the shared machine's load cannot inflate.
server_cpu = int(sys.argv[4]) / int(sys.argv[5]) / int(sys.argv[6])
base_cpu = times["baseline"]["user"] + times["baseline"]["system"]
client_cpu = times["export"]["user"] + times["export"]["system"]
print("rows held:", ", ".join(f"{k} {v:,}" for k, v in rows.items()))
print(f"baseline (sqlite3, same SELECTs) median {base:.3f} s")
print(f"davu --export                    median {exp:.3f} s")
print(f"time ratio   {exp / base:.2f}  (target <= 2.0)")
print(f"CPU per run: baseline {base_cpu:.2f} s; export client {client_cpu:.2f} s + server {server_cpu:.2f} s"
      f" = {client_cpu + server_cpu:.2f} s (ratio {(client_cpu + server_cpu) / base_cpu:.2f})")
print(f"raw row bytes {raw / 2**20:.1f} MiB, peak RSS {rss / 2**20:.1f} MiB")
print(f"memory ratio {rss / raw:.2f}  (target <= 2.0)")
PY

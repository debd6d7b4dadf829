#!/usr/bin/env bash
# Every benchmark script at a small size: a smoke run that checks each still works
# and prints its figures (no timing is judged), and that none leaves a server or a
# PostgreSQL cluster running. Each script works in a folder of its own under one
# temporary folder, so what is still running afterwards can be found by that path.
#   bench/smoke.sh [BUILD_DIR]      (default: build, already built)
# Prints "bench smoke: passed" or "bench smoke: failed" last; exit status 0 or 1.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
smoke=$(mktemp -d -t davu-bench-smoke-XXXXXX)
chmod 755 "$smoke"  # a PostgreSQL cluster run by another user reaches its folder
failed=()

run() {  # run NAME COMMAND...: the script's output, indented; failure noted
  local name=$1; shift
  echo "== $name"
  mkdir -p "$smoke/$name"
  if ! TMPDIR="$smoke/$name" BENCH_DIR="$smoke/$name" "$@" 2>&1 | sed 's/^/   /'; then
    failed+=("$name")
  fi
}

run table "$build/bench/bench_table" 20000
run export env RUNS=1 SIZE=small LOGIN=HARBORHQ bench/export/run.sh "$build"
run fetch env RUNS=1 ROWS=2000 BUILD_DIR="$build" bench/fetch/run.sh
run hostile env RUNS=1 DEADLINE=1 GRACE=1 BUILD_DIR="$build" bench/hostile/run.sh
run load env RUNS=1 SESSIONS=6 RAMP=3 bench/load/run.sh "$build"
run postgres env RUNS=1 SIZE=small LOGIN=HARBORHQ ROWS=2000 bench/postgres/run.sh "$build"

# Whatever still runs with the smoke's folder on its command line was left behind.
sleep 0.5
if left=$(pgrep -af -- "$smoke"); then
  echo "left running:"; echo "$left"
  failed+=("clean-up")
  kill $(awk '{print $1}' <<<"$left") 2>/dev/null || true
fi
rm -rf "$smoke"
if [ ${#failed[@]} -gt 0 ]; then
  echo "bench smoke: failed (${failed[*]})"
  exit 1
fi
echo "bench smoke: passed"

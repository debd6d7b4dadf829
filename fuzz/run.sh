#!/usr/bin/env bash
# Builds the fuzzing tree (build-fuzz: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every target for SECONDS (default 600),
# two at a time. Each target starts from its seeds in fuzz/corpus/<target>/ (if any) and
# keeps what it finds in build-fuzz/corpus/<target>/ (the seeds stay as they are).
# Prints "fuzz <target>: passed" or "fuzz <target>: failed (...)" per target; a
# crash, a sanitizer report, a leak, a time-out of one input or running out of
# memory is a failure, and its input is kept in build-fuzz/artifacts/<target>/.
#   fuzz/run.sh [SECONDS] [TARGET...]
#   fuzz/run.sh --build          only builds the tree (exit status 0 or 1)
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}; shift || true
dir=build-fuzz
if ! { cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVU_FUZZ=ON \
         -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null && cmake --build "$dir" -j "$(nproc)"; }; then
  echo "fuzz build: failed"; exit 1
fi
[ "$seconds" = --build ] && exit 0
# Every source of fuzz/ that defines the fuzzing entry point is a target, with
# or without seeds; one whose program was not built fails.
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in $(grep -l LLVMFuzzerTestOneInput fuzz/*.cpp); do
    targets+=("$(basename "$f" .cpp)")
  done
fi

run_one() {
  local t=$1 seconds=$2 dir=$3
  if [ ! -x "$dir/fuzz/fuzz_$t" ]; then
    echo "fuzz $t: failed (no program $dir/fuzz/fuzz_$t)"
    return
  fi
  mkdir -p "$dir/corpus/$t" "$dir/artifacts/$t"
  local log="$dir/artifacts/$t/fuzz.log"
  local seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  # -rss_limit_mb and -timeout turn runaway memory or time into failures.
  # A target's dictionary (fuzz/corpus/<target>.dict), where it has one, guides the mutations.
  local dict=()
  [ -f "fuzz/corpus/$t.dict" ] && dict=(-dict="fuzz/corpus/$t.dict")
  timeout -k 10 $((seconds + 120)) "$dir/fuzz/fuzz_$t" "${dict[@]}" -max_total_time="$seconds" -max_len=8192 \
    -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$t/" \
    "$dir/corpus/$t" "${seeds[@]}" >"$log" 2>&1
  local rc=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    echo "fuzz $t: passed (${runs:-0} inputs in ${seconds} s)"
  else
    echo "fuzz $t: failed (exit $rc; see $log)"
    grep -E 'ERROR|SUMMARY|runtime error|deadly signal' "$log" | head -5 | sed 's/^/  /'
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$dir"

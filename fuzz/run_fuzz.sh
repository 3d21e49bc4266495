#!/bin/sh
# make fuzz: each fuzz target for FUZZ_SECONDS, from a corpus seeded with
# what ships and what the tests and scenarios leave; prints inputs a second,
# executions and crashes per target. Crash inputs stay in the target's
# directory under BUILD/fuzz/findings.
# usage: run_fuzz.sh BUILD_DIR SECONDS [TARGET...]
set -u
build=$(cd "$1" && pwd); seconds="$2"; shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/fuzz"
targets="$*"
[ -n "$targets" ] || targets=$(sed -n 's/^orvo_fuzz_target(\(.*\))/\1/p' "$root/fuzz/CMakeLists.txt")
seeds="$build/seeds"
"$bin/fuzz_seeds" "$root" "$seeds" >/dev/null || { echo "fuzz: cannot make the seeds"; exit 2; }
status=0
for t in $targets; do
  corpus="$build/corpus/$t"; findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  [ -d "$root/fuzz/seeds/$t" ] && cp -n "$root/fuzz/seeds/$t"/* "$corpus"/ 2>/dev/null
  [ -d "$seeds/$t" ] && cp -n "$seeds/$t"/* "$corpus"/ 2>/dev/null
  log="$build/$t.log"
  (cd "$findings" && "$bin/fuzz_$t" -max_total_time="$seconds" -detect_leaks=0 -print_final_stats=1 \
     -timeout=10 "$corpus" >"$log" 2>&1)
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  crashes=$(ls "$findings" | grep -c -E '^(crash|leak|timeout|oom)-')
  echo "fuzz $t: ${runs:-0} executions, ${rate:-0} inputs a second, $cov, $crashes crash inputs${rc:+ (exit $rc)}"
  [ "$rc" -eq 0 ] || { status=1; grep -m3 -E 'ERROR|SUMMARY|runtime error' "$log"; }
done
exit $status

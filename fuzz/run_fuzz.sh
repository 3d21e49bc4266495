#!/bin/sh
# make fuzz: each fuzz target for FUZZ_SECONDS, from a corpus seeded with
# what ships and what the tests and scenarios leave; prints inputs a second,
# executions, coverage and crashes per target (fuzz/figures.py). Crash inputs
# stay in the target's directory under BUILD/fuzz/findings; the logs in
# BUILD/logs/TARGET.
# usage: run_fuzz.sh BUILD_DIR SECONDS [TARGET...]
# FUZZ_RUNS=N runs each target to N executions instead of for SECONDS, in
# FUZZ_JOBS processes (default 1) sharing its corpus. FUZZ_BATCH=NAME adds a
# run to those before it (its logs in BUILD/logs/TARGET/NAME, counted with
# theirs) rather than starting the figures afresh.
set -u
build=$(cd "$1" && pwd); seconds="$2"; shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/fuzz"
targets="$*"
[ -n "$targets" ] || targets=$(sed -n 's/^orvo_fuzz_target(\([a-z_0-9]*\).*/\1/p' "$root/fuzz/CMakeLists.txt")
jobs=${FUZZ_JOBS:-1}
if [ -n "${FUZZ_RUNS:-}" ]; then
  bound="-runs=$(( (FUZZ_RUNS + jobs - 1) / jobs ))"
else
  bound="-max_total_time=$seconds"
fi
seeds="$build/seeds"
"$bin/fuzz_seeds" "$root" "$seeds" >/dev/null 2>&1 || { echo "fuzz: cannot make the seeds"; exit 2; }
status=0
for t in $targets; do
  corpus="$build/corpus/$t"; findings="$build/findings/$t"; logs="$build/logs/$t"
  if [ -n "${FUZZ_BATCH:-}" ]; then
    logs="$logs/$FUZZ_BATCH"; rm -rf "$logs"
  else
    rm -rf "$logs"
  fi
  mkdir -p "$corpus" "$findings" "$logs"
  [ -d "$root/fuzz/seeds/$t" ] && cp -n "$root/fuzz/seeds/$t"/* "$corpus"/ 2>/dev/null
  [ -d "$seeds/$t" ] && cp -n "$seeds/$t"/* "$corpus"/ 2>/dev/null
  # orvo-cfg's own broken files, which its replay test runs too.
  [ "$t" = cfg_check ] && cp -n "$root/cfgtool/fuzz_seeds"/* "$corpus"/ 2>/dev/null
  # Each process logs to fuzz-N.log in the directory it starts in.
  (cd "$logs" && "$bin/fuzz_$t" $bound -jobs="$jobs" -workers="$jobs" -detect_leaks=0 -print_final_stats=1 \
     -timeout=10 -artifact_prefix="$findings/" "$corpus" >/dev/null 2>&1)
  python3 "$root/fuzz/figures.py" "$build" "$t" || status=1
done
exit $status

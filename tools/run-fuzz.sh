#!/usr/bin/env bash
# Runs libFuzzer targets one after another and prints, for each, its
# executions, executions per second and crashes.
#
#   run-fuzz.sh [--fresh] WORK_DIR SECONDS TARGET...
#   run-fuzz.sh --fresh --runs WORK_DIR EXECUTIONS TARGET...
#
# --runs makes a run that repeats: a fixed number of inputs from a fixed
# seed, the same on a quick machine and a slow one (the tests' smoke runs).
# Each target fuzz_<name> starts from the seeds in tests/fuzz/corpus/<name>,
# copied into WORK_DIR/corpus/fuzz_<name>, which keeps what the fuzzer finds
# from one run to the next (--fresh starts it again from the seeds alone); the
# repository's seeds are never written. A crashing input lands in
# WORK_DIR/artifacts/fuzz_<name>-<time>/. Exits 1 if any target crashed.
set -euo pipefail

# Seconds one input may take before libFuzzer calls it a hang; generous, so a
# loaded machine does not make one up.
readonly INPUT_TIMEOUT=30
readonly LOG_LINES_ON_CRASH=60

readonly REPEATABLE_SEED=1

fresh=no
if [ "${1:-}" = --fresh ]; then
  fresh=yes
  shift
fi
repeatable=no
if [ "${1:-}" = --runs ] && [ "$fresh" = yes ]; then
  repeatable=yes
  shift
fi
if [ $# -lt 3 ]; then
  echo "usage: $0 [--fresh] WORK_DIR SECONDS TARGET..." >&2
  echo "       $0 --fresh --runs WORK_DIR EXECUTIONS TARGET..." >&2
  exit 2
fi
work=$1
limit=$2
shift 2
if [ "$repeatable" = yes ]; then
  limit_options=(-runs="$limit" -seed="$REPEATABLE_SEED")
  limit_text="$limit executions from seed $REPEATABLE_SEED"
else
  limit_options=(-max_total_time="$limit")
  limit_text="$limit s"
fi
fuzz_sources=$(cd "$(dirname "$0")/../tests/fuzz" && pwd)

# The last figure libFuzzer gives for a stat: its final statistics, or else
# its last status line (#<executions> ... exec/s: <rate>).
final_stat() {
  local log=$1 stat=$2 status_pattern=$3
  local value
  value=$(sed -n "s/^stat::$stat: *\([0-9]*\).*/\1/p" "$log" | tail -n 1)
  if [ -z "$value" ]; then
    value=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | sed -n "s/$status_pattern/\1/p")
  fi
  echo "${value:-0}"
}

failed=0
for target in "$@"; do
  name=$(basename "$target")
  seeds="$fuzz_sources/corpus/${name#fuzz_}"
  dict="$fuzz_sources/${name#fuzz_}.dict"
  corpus="$work/corpus/$name"
  artifacts="$work/artifacts/$name-$(date +%Y%m%d-%H%M%S)"
  log="$work/$name.log"

  [ "$fresh" = yes ] && rm -rf "$corpus"
  mkdir -p "$corpus" "$artifacts"
  cp "$seeds"/* "$corpus"/
  dict_option=()
  [ -f "$dict" ] && dict_option=(-dict="$dict")

  status=0
  "$target" "$corpus" "${dict_option[@]}" "${limit_options[@]}" -timeout="$INPUT_TIMEOUT" \
    -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?

  executions=$(final_stat "$log" number_of_executed_units '^#\([0-9]*\).*')
  rate=$(final_stat "$log" average_exec_per_sec '.*exec\/s: \([0-9]*\).*')
  crashes=$(find "$artifacts" -type f | wc -l)
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then
    crashes=1  # died before it could write the input
  fi
  echo "$name: $executions executions, $rate exec/s, $crashes crashes in $limit_text (log: $log)"

  if [ "$crashes" -ne 0 ]; then
    failed=1
    tail -n "$LOG_LINES_ON_CRASH" "$log"
    echo "$name: crashing input kept in $artifacts/"
  else
    rmdir "$artifacts"
  fi
done
exit "$failed"

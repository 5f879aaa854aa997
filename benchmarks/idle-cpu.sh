#!/usr/bin/env bash
# Idle CPU of zuv: 50 phonebook entries, 5 of them dialled (rasctl), zuv running offscreen with
# its own program folder and platform root; the CPU time it takes from 10 s to 70 s after start.
#
#   benchmarks/idle-cpu.sh [--bin build/bin] [--cpu 3] [--load 0] [--runs 7] [--from 10] [--to 70]
#
# zuv runs pinned to --cpu; --load K starts K `yes >/dev/null` pinned to the same CPU beside it
# for the whole measurement. Each run prints utime+stime from /proc/<pid>/stat (clock ticks) and
# the CPU time of all its threads from /proc/<pid>/task/*/schedstat (nanoseconds, finer), both
# as a percentage of one core; the last line gives the medians.
set -euo pipefail

bin=build/bin cpu=3 load=0 runs=7 from=10 to=70
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --from) from=$2; shift 2 ;;
    --to) to=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
bin=$(cd "$bin" && pwd)
hz=$(getconf CLK_TCK)
span=$((to - from))

work=$(mktemp -d "${TMPDIR:-/tmp}/zuv-idle-XXXXXX")
loaders=()
zuv=
cleanup() {
  [ -n "$zuv" ] && kill -KILL "$zuv" 2>/dev/null || true
  for p in "${loaders[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

for ((i = 0; i < load; ++i)); do
  taskset -c "$cpu" yes >/dev/null &
  loaders+=($!)
done

# utime+stime of the process (ticks): the fields after the command name in parentheses.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# CPU time of every thread (ns).
nanos() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

tickPcts=() nsPcts=()
for ((run = 1; run <= runs; ++run)); do
  dir="$work/run$run"
  mkdir -p "$dir/program" "$dir/platform"
  export ZUV_PROGRAM_DIR="$dir/program" ZUV_PLATFORM_ROOT="$dir/platform" QT_QPA_PLATFORM=offscreen
  unset ZUV_JOURNAL ZUV_ANSWERS
  for ((e = 0; e < 50; ++e)); do "$bin/rasctl" add "Připojení $e" --phone "97100$e" >/dev/null; done
  for e in 0 10 20 30 40; do "$bin/rasctl" dial "Připojení $e" >/dev/null; done

  taskset -c "$cpu" "$bin/zuv" </dev/null >"$dir/zuv.log" 2>&1 &
  zuv=$!
  sleep "$from"
  t0=$(ticks "$zuv") n0=$(nanos "$zuv")
  sleep "$span"
  t1=$(ticks "$zuv") n1=$(nanos "$zuv")
  # Ending it asks whether to quit with active connections: the default answer (Ano) ends it.
  kill -TERM "$zuv" 2>/dev/null || true
  for ((w = 0; w < 50; ++w)); do kill -0 "$zuv" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$zuv" 2>/dev/null || true
  wait "$zuv" 2>/dev/null || true
  zuv=

  tickPct=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$span" 'BEGIN { printf "%.3f", 100 * d / hz / s }')
  nsPct=$(awk -v d=$((n1 - n0)) -v s="$span" 'BEGIN { printf "%.3f", 100 * d / 1e9 / s }')
  tickPcts+=("$tickPct") nsPcts+=("$nsPct")
  echo "run $run: utime+stime $((t1 - t0)) ticks = $tickPct % of a core; threads $(((n1 - n0) / 1000000)) ms = $nsPct %"
done
echo "median of $runs (cpu $cpu, load $load): utime+stime $(printf '%s\n' "${tickPcts[@]}" | median) %," \
     "threads $(printf '%s\n' "${nsPcts[@]}" | median) % of a core"

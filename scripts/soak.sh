#!/usr/bin/env bash
# Soak run under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/,
# built if needed): long runs in one process must end with no error and no
# leak, and aborts must leave nothing behind.
#   1. The hidden benchmark: SOAK_COUNT (1000) random solves with the 7-8
#      pattern databases in one process, for each goal.
#   2. SOAK_INTERRUPTS (20) solves of an 80-move position, each heuristic in
#      turn, interrupted after a random delay of up to a second (during the
#      start-up, the table loading or the search): each must end at once
#      with status 130. Then a batch from standard input, interrupted in its
#      last, long solve.
#   3. A batch on two jobs over tables that change under it: renamed,
#      linked, chmod and touched, and an identical copy renamed over one,
#      must not stop it; changed bytes must, with every line before them
#      printed and one message naming the file (exit status 1).
#   4. For SOAK_PULSE_SECONDS (60), batches on one and two jobs while a
#      table's bytes are changed in place and put back after a random
#      moment: each batch ends with every line right, or stops with the one
#      message (exit status 1) after right lines only; a wrong line is a
#      failure.
# The tables come from TESSARION_TABLE_CACHE (default build/table-cache) and
# are built there when missing. SOAK_SEED (default: from the clock) fixes the
# benchmark's positions and the delays.
# Usage: scripts/soak.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer.sh
sanitizer_build
cache=$(realpath "${TESSARION_TABLE_CACHE:-build/table-cache}")
count=${SOAK_COUNT:-1000}
interrupts=${SOAK_INTERRUPTS:-20}
seed=${SOAK_SEED:-$(date +%s)}
RANDOM=$seed
cli=$sanitizer_build_dir/bin/tessarion-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
echo "Soak run, seed $seed, tables in $cache"

# The Release tool builds missing tables far faster, when there is one.
builder=$cli
[ -x build/bin/tessarion-cli ] && builder=build/bin/tessarion-cli
"$builder" tables build all --tables "$cache" >/dev/null

sanitizer_options "$sanitizer_build_dir/soak-reports"

# 1. The benchmark.
for goal in lower-right upper-left; do
  start=$SECONDS
  if out=$("$cli" bench --count "$count" --seed "$seed" --goal "$goal" --heuristic pdb78 \
    --tables "$cache" 2>&1); then
    echo "bench, $goal: $out ($((SECONDS - start)) s with the sanitizers)"
  else
    fail "bench, $goal: $out"
  fi
done

# 2. Interrupted solves. Waits for the tool at most 60 s after the interrupt.
eighty="0 12 9 13 15 11 10 14 3 7 2 5 4 8 6 1"
# The heuristics, as the tool names them in its help ("[--heuristic
# manhattan|wd|...]").
IFS='|' read -r -a heuristics < <("$cli" help solve | sed -n 's/.*\[--heuristic \([a-z0-9|]*\)\].*/\1/p')
((${#heuristics[@]} > 0)) || { fail "no heuristics in 'tessarion-cli help solve'"; exit 1; }
interrupt_after() {  # DELAY_MS STDIN COMMAND...: the exit status, or "hung"
  local delay=$1 input=$2
  shift 2
  # A background job of a script starts with interrupts ignored; the tool
  # gets them at their default until it installs its handler, as from a
  # terminal.
  env --default-signal=INT "$@" <"$input" >"$work/out" 2>"$work/err" &
  local pid=$! status=0 i
  # Until env has made way for the tool, an interrupt would find it still
  # ignored, and be lost.
  for ((i = 0; i < 200; i++)); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != env ] && break
    sleep 0.01
  done
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -INT "$pid" 2>/dev/null || true
  for ((i = 0; i < 600; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    echo hung
    return
  fi
  wait "$pid" || status=$?
  echo "$status"
}
for ((n = 0; n < interrupts; n++)); do
  h=${heuristics[n % ${#heuristics[@]}]}
  delay=$((RANDOM % 1000))
  status=$(interrupt_after "$delay" /dev/null "$cli" solve --heuristic "$h" --tables "$cache" "$eighty")
  # Very early, the interrupt may come before the tool's handler: it dies of
  # it, silently.
  err=$(cat "$work/err")
  if [ "$status" != 130 ] || { [ -n "$err" ] && [ "$err" != aborted ]; }; then
    fail "solve --heuristic $h interrupted after $delay ms: status $status: $(head -c 300 "$work/err")"
  fi
done
echo "interrupted solves: $interrupts"
for ((i = 0; i < 50; i++)); do echo "1 2 3 4 11 9 10 7 6 13 0 8 5 14 15 12"; done >"$work/batch"
echo "$eighty" >>"$work/batch"
status=$(interrupt_after 2000 "$work/batch" "$cli" solve --heuristic wd)
if [ "$status" != 130 ] || [ "$(cat "$work/err")" != aborted ]; then
  fail "batch interrupted: status $status: $(head -c 300 "$work/err")"
fi

# 3. Tables changed under a batch (far more positions than it reaches).
tables=$work/tables
mkdir "$tables"
cp "$cache"/p15 "$cache"/p610 "$cache"/p1115 "$tables"
"$cli" random --count 20000 --seed "$seed" >"$work/positions"
"$cli" solve --json --jobs 2 --heuristic wd555 --tables "$tables" "$work/positions" \
  >"$work/out" 2>"$work/err" &
pid=$!
# The changes come once the batch is solving: its first lines are out.
for ((i = 0; i < 600; i++)); do
  if [ -s "$work/out" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.5
done
chmod 400 "$tables/p610"
touch -a "$tables/p15"
ln "$tables/p15" "$work/p15-link"
cp "$tables/p1115" "$tables/p1115.new"
mv "$tables/p1115.new" "$tables/p1115"
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then
  fail "batch stopped by a harmless change: $(head -c 300 "$work/err")"
fi
printf '\050' | dd of="$tables/p15" bs=1 seek=12345 conv=notrunc 2>/dev/null
status=0
wait "$pid" || status=$?
printed=$(grep -c '"line"' "$work/out" || true)
expected="tessarion-cli solve: line $((printed + 1)): table file $tables/p15 changed while the search read it; nothing more is solved"
if [ "$status" != 1 ] || [ "$(cat "$work/err")" != "$expected" ]; then
  fail "batch over a changed table: status $status: $(head -c 300 "$work/err")"
elif [ "$(grep -o '"line":[0-9]*' "$work/out" | cut -d: -f2 | tr '\n' ' ')" != "$(seq 1 "$printed" | tr '\n' ' ')" ]; then
  fail "batch over a changed table: the lines printed are not 1 to $printed"
else
  echo "batch over changed tables: $printed lines, then stopped"
fi

# 4. Bytes changed and put back under batches, for a minute.
pulse_seconds=${SOAK_PULSE_SECONDS:-60}
cp "$cache"/p15 "$cache"/p610 "$cache"/p1115 "$tables"
cp "$tables/p610" "$work/p610.good"
/usr/bin/python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read())
for i, b in enumerate(d):
    if b: d[i] = min(b + 2, 127)
open(sys.argv[2], "wb").write(d)' "$work/p610.good" "$work/p610.bad"
"$cli" random --count 3000 --seed "$seed" --moves 60 >"$work/positions"
"$builder" solve --format line --heuristic wd555 --tables "$cache" "$work/positions" >"$work/right"
pulses=0 stops=0 refusals=0 wrong=0
end=$((SECONDS + pulse_seconds))
while ((SECONDS < end)); do
  jobs=$((pulses % 2 + 1))
  "$cli" solve --format line --jobs "$jobs" --heuristic wd555 --tables "$tables" \
    "$work/positions" >"$work/out" 2>"$work/err" &
  pid=$!
  sleep "0.$((RANDOM % 10))"
  dd if="$work/p610.bad" of="$tables/p610" bs=1M conv=notrunc status=none
  sleep "0.$((RANDOM % 5))"
  dd if="$work/p610.good" of="$tables/p610" bs=1M conv=notrunc status=none
  status=0
  wait "$pid" || status=$?
  pulses=$((pulses + 1))
  printed=$(wc -l <"$work/out")
  if ! cmp -s "$work/out" <(head -n "$printed" "$work/right"); then
    wrong=$((wrong + 1))
    fail "pulse $pulses (--jobs $jobs): a line differs: $(diff <(head -n "$printed" "$work/right") "$work/out" | head -n 3)"
  elif [ "$status" = 1 ] && grep -q "table file $tables/p610 changed" "$work/err"; then
    stops=$((stops + 1))
  elif [ "$status" = 1 ] && [ "$printed" = 0 ] && grep -q "p610 (damaged)" "$work/err"; then
    # The change landed while the tool was still checking the files: refused before any line.
    refusals=$((refusals + 1))
  elif [ "$status" != 0 ] || [ "$printed" != 3000 ]; then
    fail "pulse $pulses (--jobs $jobs): status $status, $printed lines: $(head -c 300 "$work/err")"
  fi
done
echo "bytes changed and put back: $pulses batches, $stops stopped, $refusals refused at the load check, $wrong with a wrong line"

report_sanitizer_findings || failures=$((failures + 1))
echo "soak: $failures failure(s)"
((failures == 0))

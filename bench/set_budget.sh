#!/usr/bin/env bash
# A budget for a whole set beside fitting each picture to its share: the median wall time of one
# `tessavo-cli --total-size` run over all the photographs at a budget of 1/F of their total, and
# of fitting each photograph alone to 1/F of its own size (one tessavo-cli call per photograph, as
# a user dividing the budget by hand would). Prints both, their ratio (the goal is at most 3), the
# set's common quality and total, and the peak memory of the set run.
#
#   bench/set_budget.sh [--runs N] [--fraction F] [IMAGE.jpg ...]
#
# F defaults to 3. Without images it takes the photographs of Debian's mate-backgrounds.
# Needs: make build, scripts/install-deps.sh bench.
set -euo pipefail

script=set_budget.sh
fraction=3
# shellcheck source=bench/photo_runs.sh
source "$(dirname "$0")/photo_runs.sh"

total=0
for image in "${images[@]}"; do total=$((total + $(stat -c %s "$image"))); done
budget=$((total / fraction))

set_times=() each_times=()
for ((run = 0; run < runs; run++)); do
  rm -rf set each && mkdir -p each
  start=$(now_ns)
  "$cli" --json --total-size "${budget}B" "${images[@]}" -o set > set.json || true
  set_times+=($(( ($(now_ns) - start) / 1000000 )))
  start=$(now_ns)
  for image in "${images[@]}"; do
    "$cli" -q --size "$(( $(stat -c %s "$image") / fraction ))B" "$image" -o "each/$(basename "$image")" 2>/dev/null || true
  done
  each_times+=($(( ($(now_ns) - start) / 1000000 )))
done
set_ms=$(printf '%s\n' "${set_times[@]}" | median)
each_ms=$(printf '%s\n' "${each_times[@]}" | median)
peak_kb=
if /usr/bin/time -f '%M' -o peak.txt "$cli" -q --total-size "${budget}B" "${images[@]}" -o peak >/dev/null 2>&1; then
  peak_kb=$(tail -1 peak.txt)
fi
quality=$(sed -n 's/.*"quality": \([0-9]*\), "total".*/\1/p' set.json | head -1)
written=$(sed -n 's/.*"total": \([0-9]*\),.*/\1/p' set.json | head -1)
printf '%d photographs, %d bytes; budget 1/%d: %d bytes\n' "${#images[@]}" "$total" "$fraction" "$budget"
printf 'set (--total-size)      %8.0f ms  common quality %s, %s bytes written\n' "$set_ms" "$quality" "$written"
printf 'each to its own 1/%d     %8.0f ms\n' "$fraction" "$each_ms"
awk -v s="$set_ms" -v e="$each_ms" 'BEGIN { printf "ratio set / each        %8.2f (goal: at most 3)\n", s / e }'
[ -n "$peak_kb" ] && printf 'peak memory of the set run: %s KB\n' "$peak_kb"

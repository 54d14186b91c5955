#!/usr/bin/env bash
# Shrinking to fit beside a plain search, on the same photographs and targets: for each image,
# the median wall time of `tessavo-cli --shrink` and of the plain search that finds the target
# out of reach, the size written and the picture's dimensions before and after. The ratio at the
# end is the geometric mean of shrink time over plain time.
#
#   bench/shrink.sh [--runs N] [--fraction F] [IMAGE.jpg ...]
#
# The target of an image is its size divided by F (default 50). Without images it takes the
# photographs of Debian's mate-backgrounds. Needs: make build, scripts/install-deps.sh bench.
set -euo pipefail

script=shrink.sh
fraction=50
# shellcheck source=bench/photo_runs.sh
source "$(dirname "$0")/photo_runs.sh"

# time_ms ARGS...: the median wall time of tessavo-cli ARGS over $runs runs, in milliseconds
time_ms() {
  for _ in $(seq "$runs"); do
    rm -f out.jpg
    local start end
    start=$(now_ns)
    "$cli" "$@" >summary.txt 2>/dev/null || true
    end=$(now_ns)
    echo $(( (end - start) / 1000000 ))
  done | median
}

log_sum=0
count=0
printf '%-28s %9s %9s %9s %6s %9s  %s\n' image target "plain ms" "shrink ms" ratio written dimensions
for image in "${images[@]}"; do
  target=$(( $(stat -c %s "$image") / fraction ))
  plain=$(time_ms --size "${target}B" "$image" out.jpg)
  shrink=$(time_ms --json --shrink --size "${target}B" "$image" out.jpg)
  written=$( [ -s out.jpg ] && stat -c %s out.jpg || echo 0)
  dimensions=$(sed -n 's/.*"shrunk_from": "\([0-9x]*\)", "shrunk_to": "\([0-9x]*\)".*/\1 -> \2/p' summary.txt)
  ratio=$(awk -v s="$shrink" -v p="$plain" 'BEGIN { printf "%.2f", s / (p > 0 ? p : 1) }')
  printf '%-28s %9d %9s %9s %6s %9s  %s\n' "$(basename "$image" | cut -c1-28)" "$target" "$plain" "$shrink" "$ratio" \
    "$written" "${dimensions:-not shrunk}"
  log_sum=$(awk -v l="$log_sum" -v r="$ratio" 'BEGIN { print l + log(r) }')
  count=$((count + 1))
done
awk -v l="$log_sum" -v n="$count" 'BEGIN { printf "shrink time / plain search time, geometric mean over %d photographs: %.2f\n", n, exp(l / n) }'

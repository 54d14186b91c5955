#!/usr/bin/env bash
# Peak memory of tessavo-cli on a 9-megapixel photograph (4000x2250, from mate-backgrounds' largest
# picture; a photo-like picture of that size without it), measured by /usr/bin/time -v, for
# targets up to 4 MiB, beside the budget of W x H x 3 bytes + 32 MiB.
#
#   bench/memory.sh [--mode MODE]      MODE as tessavo-cli's --mode (default: the settings' own)
#
# Exits 1 when a run goes over the budget. Needs: make build, scripts/install-deps.sh bench.
set -euo pipefail
# tessavo-cli's summary lines are read below in Japanese, whatever the locale.
unset LC_ALL LANGUAGE
export LC_MESSAGES=ja_JP.UTF-8

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
cli=$build/bin/tessavo-cli
mode=()
[ "${1:-}" = --mode ] && mode=(--mode "$2")
[ -x /usr/bin/time ] || { echo "memory.sh: /usr/bin/time is missing (scripts/install-deps.sh bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no Tessavo.ini here

width=4000
height=2250
source=/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg
if [ -r "$source" ] && [ -x /usr/bin/convert ]; then
  /usr/bin/convert "$source" -resize "${width}x${height}!" -quality 95 photo.jpg
else
  "$build/bench/write_photo" photo.jpg "$width" "$height" 95
fi
budget_kb=$(( (width * height * 3 + 32 * 1024 * 1024) / 1024 ))
echo "photo.jpg: ${width}x${height}, $(stat -c %s photo.jpg) bytes; budget W x H x 3 + 32 MiB = $((budget_kb / 1024)) MiB"

over=0
printf '%-10s %8s %12s %10s  %s\n' target quality written "peak MiB" verdict
for target_mib in 1 2 4; do
  /usr/bin/time -v "$cli" "${mode[@]}" --size "${target_mib}MB" photo.jpg out.jpg >summary.txt 2>time.txt || true
  peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)
  quality=$(awk -F'\t' '/^書き込み\t品質/ { sub("品質 ", "", $2); print $2; exit }' summary.txt)
  verdict=within
  [ "$peak_kb" -gt "$budget_kb" ] && { verdict=OVER; over=1; }
  printf '%-10s %8s %12s %10.1f  %s\n' "${target_mib} MiB" "${quality:--}" "$( [ -s out.jpg ] && stat -c %s out.jpg || echo 0)" \
    "$(awk -v k="$peak_kb" 'BEGIN { print k / 1024 }')" "$verdict"
  rm -f out.jpg
done
exit "$over"

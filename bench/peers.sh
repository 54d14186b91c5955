#!/usr/bin/env bash
# tessavo-cli beside ImageMagick (-define jpeg:extent=) and jpegoptim (--size=) on the same
# images and targets. For each image and tool: the median wall time over several runs, whether
# the target was met (size <= target), and the size reached.
#
#   bench/peers.sh [--runs N] [--target-percent P] [IMAGE.jpg ...]
#
# Without images it writes a handful of photo-like pictures with build/bench/write_photo.
# The target of an image is P percent of its size (default 40), in whole KiB.
# Needs: make build, and scripts/install-deps.sh bench (imagemagick, jpegoptim).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
cli=$build/bin/tessavo-cli
runs=5
percent=40
images=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --target-percent) percent=$2; shift 2 ;;
    *) images+=("$1"); shift ;;
  esac
done

for tool in "$cli" convert jpegoptim; do
  command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (make build; scripts/install-deps.sh bench)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ${#images[@]} -eq 0 ]; then
  for shape in "4000 3000 92" "4000 3000 97" "3000 2000 90" "1920 1080 95" "1024 768 92"; do
    set -- $shape
    name="$work/photo-$1x$2-q$3.jpg"
    "$build/bench/write_photo" "$name" "$1" "$2" "$3"
    images+=("$name")
  done
fi

now_ms() { date +%s%3N; }

# median of the numbers on standard input
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print int((a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

# run_tool TOOL INPUT OUTPUT TARGET_KB: one conversion
run_tool() {
  case "$1" in
    tessavo-cli) "$cli" --quiet --size "${4}KB" "$2" "$3" >/dev/null 2>&1 || true ;;
    imagemagick) convert "$2" -define "jpeg:extent=${4}KB" "$3" >/dev/null 2>&1 || true ;;
    jpegoptim) jpegoptim --quiet --size="${4}k" --stdout "$2" >"$3" 2>/dev/null || true ;;
  esac
}

printf '%-28s %10s  %-12s %8s  %-4s %10s\n' image target tool "ms" met size
for image in "${images[@]}"; do
  bytes=$(stat -c %s "$image")
  target_kb=$(( bytes * percent / 100 / 1024 ))
  target=$(( target_kb * 1024 ))
  for tool in tessavo-cli imagemagick jpegoptim; do
    out="$work/out.jpg"
    times=()
    for _ in $(seq "$runs"); do
      rm -f "$out"
      start=$(now_ms)
      run_tool "$tool" "$image" "$out" "$target_kb"
      times+=($(( $(now_ms) - start )))
    done
    size=$( [ -s "$out" ] && stat -c %s "$out" || echo 0)
    met=no
    [ "$size" -gt 0 ] && [ "$size" -le "$target" ] && met=yes
    ms=$(printf '%s\n' "${times[@]}" | median)
    printf '%-28s %10s  %-12s %8s  %-4s %10s\n' "$(basename "$image")" "$target" "$tool" "$ms" "$met" "$size"
  done
done

#!/usr/bin/env bash
# Instructions instead of time, for a machine whose cores others share: tessavo-cli beside the
# plain `djpeg | cjpeg -baseline -quality Q` at the quality it chose (the limit peers.sh times),
# and, with --shrink, `tessavo-cli --shrink` beside the plain search that finds the target out
# of reach (what shrink.sh times), or with --folder KB a folder of the images in one run (as
# run_batch makes it) beside the sum of their plain decodes and encodes. Each run is counted whole
# by callgrind, every thread together; the ratios at the end are geometric means over the pairs.
#
#   bench/instructions.sh [--fractions "3 9"] [--shrink F | --folder KB] [IMAGE.jpg ...]
#
# Without images it takes the photographs of Debian's mate-backgrounds. Needs: make build,
# valgrind, scripts/install-deps.sh bench. Slow (about fifty times a run): give it a few images.
set -euo pipefail
# tessavo-cli's summary lines are read below in Japanese, whatever the locale.
unset LC_ALL LANGUAGE
export LC_MESSAGES=ja_JP.UTF-8

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
cli=$build/bin/tessavo-cli
fractions="3 9"
shrink=
folder_kb=
images=()
while [ $# -gt 0 ]; do
  case "$1" in
    --fractions) fractions=$2; shift 2 ;;
    --shrink) shrink=$2; shift 2 ;;
    --folder) folder_kb=$2; shift 2 ;;
    *) images+=("$(realpath "$1")"); shift ;;
  esac
done
for tool in "$cli" valgrind djpeg cjpeg; do
  command -v "$tool" >/dev/null || { echo "instructions.sh: $tool is missing (make build; apt install valgrind)" >&2; exit 1; }
done
if [ ${#images[@]} -eq 0 ]; then
  while IFS= read -r photo; do images+=("$photo"); done < <(find /usr/share/backgrounds/mate -name '*.jpg' | sort)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no Tessavo.ini here

# instructions COMMAND...: the instructions the command ran, all its threads together.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" 2>"$work/cg.err" >"$work/cg.stdout" || true
  awk '/^summary:/ { print $2; exit }' "$work/cg.out"
}

log_sum=0
count=0
if [ -n "$folder_kb" ]; then
  mkdir in out
  for image in "${images[@]}"; do cp "$image" in/; done
  ours=$(instructions "$cli" --size "${folder_kb}KB" in out)
  cp "$work/cg.stdout" "$work/cg.stdout.folder"
  limit=0
  printf '%-28s %4s %14s\n' image q decode+encode
  # 書き込み<TAB>品質 Q<TAB>SIZE<TAB>OUTPUT, one line a picture written
  while IFS=$'\t' read -r _ q _ output; do
    name=$(basename "$output")
    quality=${q#品質 }
    grey=()
    [ "$(djpeg "out/$name" | head -c 2)" = P5 ] && grey=(-grayscale)
    decode=$(instructions djpeg -outfile decoded.ppm "in/$name")
    encode=$(instructions cjpeg -baseline "${grey[@]}" -quality "$quality" -outfile plain.jpg decoded.ppm)
    printf '%-28s %4s %14s\n' "$name" "$quality" $((decode + encode))
    limit=$((limit + decode + encode))
  done < <(grep -P '^書き込み\t品質' "$work/cg.stdout.folder")
  printf '\nthe folder in one run: %s instructions; the sum of the plain decodes and encodes: %s; ratio %s\n' \
    "$ours" "$limit" "$(awk -v a="$ours" -v b="$limit" 'BEGIN { printf "%.2f", a / b }')"
elif [ -z "$shrink" ]; then
  printf '%-28s %10s %4s %14s %14s %6s\n' image target q tessavo-cli decode+encode ratio
  for image in "${images[@]}"; do
    bytes=$(stat -c %s "$image")
    for fraction in $fractions; do
      target=$(( bytes / fraction ))
      rm -f out.jpg
      ours=$(instructions "$cli" --size "${target}B" "$image" out.jpg)
      quality=$(awk -F'\t' '/^書き込み\t品質/ { sub("品質 ", "", $2); print $2; exit }' "$work/cg.stdout")
      [ -n "$quality" ] || continue
      grey=()
      [ "$(djpeg out.jpg | head -c 2)" = P5 ] && grey=(-grayscale)
      decode=$(instructions djpeg -outfile decoded.ppm "$image")
      encode=$(instructions cjpeg -baseline "${grey[@]}" -quality "$quality" -outfile plain.jpg decoded.ppm)
      limit=$((decode + encode))
      ratio=$(awk -v a="$ours" -v b="$limit" 'BEGIN { printf "%.2f", a / b }')
      printf '%-28s %10s %4s %14s %14s %6s\n' "$(basename "$image")" "$target" "$quality" "$ours" "$limit" "$ratio"
      log_sum=$(awk -v s="$log_sum" -v r="$ratio" 'BEGIN { printf "%.9f", s + log(r) }')
      count=$((count + 1))
    done
  done
  echo
  awk -v s="$log_sum" -v n="$count" 'BEGIN { if (n) printf "tessavo-cli over decode+encode, geometric mean over %d pairs: %.2f\n", n, exp(s / n) }'
else
  printf '%-28s %10s %14s %14s %6s\n' image target plain shrink ratio
  for image in "${images[@]}"; do
    target=$(( $(stat -c %s "$image") / shrink ))
    rm -f plain.jpg shrunk.jpg
    plain=$(instructions "$cli" --size "${target}B" "$image" plain.jpg)
    shrunk=$(instructions "$cli" --shrink --size "${target}B" "$image" shrunk.jpg)
    ratio=$(awk -v a="$shrunk" -v b="$plain" 'BEGIN { printf "%.2f", a / b }')
    printf '%-28s %10s %14s %14s %6s\n' "$(basename "$image")" "$target" "$plain" "$shrunk" "$ratio"
    log_sum=$(awk -v s="$log_sum" -v r="$ratio" 'BEGIN { printf "%.9f", s + log(r) }')
    count=$((count + 1))
  done
  echo
  awk -v s="$log_sum" -v n="$count" 'BEGIN { if (n) printf "shrink over plain search, geometric mean over %d images: %.2f\n", n, exp(s / n) }'
fi

#!/usr/bin/env bash
# tessavo-cli beside a plain decode and encode at the quality it chose, ImageMagick
# (-define jpeg:extent=) and jpegoptim (--size=), on the same photographs and targets, side by side
# in one run. For each image, target and tool: the median wall time over several runs, whether the
# target was met (size <= target), and the size reached.
#
#   bench/peers.sh [--runs N] [--fractions "3 9"] [--tools "tessavo-cli decode+encode"]
#                  [--earlier PATH] [IMAGE.jpg ...]
#
# --tools times only the tools named; --earlier also times another tessavo-cli (an earlier build)
# beside the rest, as "earlier-cli". The runs of the tools alternate (one run of each, then the
# next), so that a machine whose load changes over a run treats every tool alike.
#
# Without images it takes the photographs of Debian's mate-backgrounds. The targets of an image
# are its size divided by each fraction (default: a third and a ninth), in bytes.
# The reference ("decode+encode") is `djpeg | cjpeg -baseline -quality Q` with the quality Q that
# tessavo-cli wrote (from its summary line), grey when tessavo-cli wrote grey: one decoding and one
# encoding at the final quality, the least any re-encoder does. The ratios at the end are
# tessavo-cli's time over each other tool's, as geometric means over the images and targets that
# tessavo-cli wrote (a target below its reach has no reference), with the pair where it is highest.
# Needs: make build, and scripts/install-deps.sh bench (imagemagick, jpegoptim, mate-backgrounds).
set -euo pipefail
# tessavo-cli's summary lines are read below in Japanese, whatever the locale.
unset LC_ALL LANGUAGE
export LC_MESSAGES=ja_JP.UTF-8

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
cli=$build/bin/tessavo-cli
runs=3
fractions="3 9"
tools=(tessavo-cli decode+encode imagemagick jpegoptim)
earlier=
images=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --fractions) fractions=$2; shift 2 ;;
    --tools) read -r -a tools <<<"$2"; shift 2 ;;
    --earlier) earlier=$(realpath "$2"); shift 2 ;;
    *) images+=("$(realpath "$1")"); shift ;;
  esac
done
# tessavo-cli always runs: its quality is the plain encode's, and the ratios are its own.
[[ " ${tools[*]} " == *" tessavo-cli "* ]] || tools=(tessavo-cli "${tools[@]}")
[ -n "$earlier" ] && tools+=(earlier-cli)

# The real ImageMagick, not a stand-in earlier on the path.
convert=$( [ -x /usr/bin/convert ] && echo /usr/bin/convert || echo convert)
for tool in "$cli" "$convert" jpegoptim djpeg cjpeg; do
  command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (make build; scripts/install-deps.sh bench)" >&2; exit 1; }
done

if [ ${#images[@]} -eq 0 ]; then
  while IFS= read -r photo; do images+=("$photo"); done < <(find /usr/share/backgrounds/mate -name '*.jpg' | sort)
  [ ${#images[@]} -gt 0 ] || { echo "peers.sh: no photographs in /usr/share/backgrounds/mate (scripts/install-deps.sh bench)" >&2; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # tessavo-cli reads a Tessavo.ini in the current folder: none here

now_ns() { date +%s%N; }

# median of the numbers on standard input
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

quality=0
grey=no
# run_tool TOOL INPUT OUTPUT TARGET_BYTES: one conversion
run_tool() {
  case "$1" in
    tessavo-cli)
      "$cli" --size "${4}B" "$2" "$3" >"$work/summary.txt" 2>/dev/null || true ;;
    earlier-cli)
      "$earlier" --size "${4}B" "$2" "$3" >/dev/null 2>&1 || true ;;
    decode+encode)
      if [ "$grey" = yes ]; then
        djpeg "$2" | cjpeg -baseline -grayscale -quality "$quality" >"$3"
      else
        djpeg "$2" | cjpeg -baseline -quality "$quality" >"$3"
      fi ;;
    imagemagick) "$convert" "$2" -define "jpeg:extent=${4}" "$3" >/dev/null 2>&1 || true ;;
    jpegoptim) jpegoptim --quiet --size="$(( $4 / 1024 ))k" --stdout "$2" >"$3" 2>/dev/null || true ;;
  esac
}

declare -A log_sum worst_pair
for tool in "${tools[@]}"; do log_sum[$tool]=0; done
count=0

printf '%-28s %10s  %-14s %9s  %-4s %10s %5s\n' image target tool "ms" met size "q"
for image in "${images[@]}"; do
  bytes=$(stat -c %s "$image")
  for fraction in $fractions; do
    target=$(( bytes / fraction ))
    # The quality tessavo-cli writes at, for the plain decode and encode.
    rm -f "$work/out.jpg"
    run_tool tessavo-cli "$image" "$work/out.jpg" "$target"
    # 書き込み<TAB>品質 Q<TAB>... : the quality the reference encodes at.
    quality=$(awk -F'\t' '/^書き込み\t品質/ { sub("品質 ", "", $2); print $2; exit }' "$work/summary.txt")
    [ -n "$quality" ] || quality=0
    grey=no
    [ -s "$work/out.jpg" ] && [ "$(djpeg "$work/out.jpg" | head -c 2)" = P5 ] && grey=yes
    declare -A times=() sizes=() ms=()
    for _ in $(seq "$runs"); do
      for tool in "${tools[@]}"; do
        # tessavo-cli wrote nothing (the target is out of its reach): no quality to encode at.
        [ "$tool" = decode+encode ] && [ "$quality" -eq 0 ] && continue
        out="$work/out-$tool.jpg"
        rm -f "$out"
        start=$(now_ns)
        run_tool "$tool" "$image" "$out" "$target"
        times[$tool]+="$(( ($(now_ns) - start) / 1000 )) "
        sizes[$tool]=$( [ -s "$out" ] && stat -c %s "$out" || echo 0)
      done
    done
    for tool in "${tools[@]}"; do
      if [ -z "${times[$tool]:-}" ]; then
        printf '%-28s %10s  %-14s %9s\n' "$(basename "$image")" "$target" "$tool" "-"
        continue
      fi
      size=${sizes[$tool]}
      met=no
      [ "$size" -gt 0 ] && [ "$size" -le "$target" ] && met=yes
      ms[$tool]=$(printf '%s\n' ${times[$tool]} | median | awk '{ printf "%.1f", $1 / 1000 }')
      shown_q=""
      [ "$tool" = tessavo-cli ] && shown_q=$quality
      printf '%-28s %10s  %-14s %9s  %-4s %10s %5s\n' "$(basename "$image")" "$target" "$tool" "${ms[$tool]}" "$met" "$size" "$shown_q"
    done
    [ "$quality" -eq 0 ] && continue  # only pairs that every tool was timed on
    for tool in "${tools[@]}"; do
      log_sum[$tool]=$(awk -v s="${log_sum[$tool]}" -v a="${ms[tessavo-cli]}" -v b="${ms[$tool]}" 'BEGIN { printf "%.9f", s + log(a / b) }')
      # The pair where tessavo-cli fares worst against this tool.
      worst_pair[$tool]=$(awk -v w="${worst_pair[$tool]:-0 -}" -v a="${ms[tessavo-cli]}" -v b="${ms[$tool]}" \
        -v p="$(basename "$image")@$target" 'BEGIN { split(w, f, " "); r = a / b; if (r > f[1]) printf "%.2f %s", r, p; else print w }')
    done
    count=$((count + 1))
  done
done

echo
echo "tessavo-cli's time over each tool's, geometric mean over $count image-target pairs:"
for tool in "${tools[@]}"; do
  [ "$tool" = tessavo-cli ] && continue
  awk -v s="${log_sum[$tool]}" -v n="$count" -v t="$tool" -v w="${worst_pair[$tool]:-}" \
    'BEGIN { split(w, f, " "); printf "  %-14s %.2f   (worst %s, %s)\n", t, exp(s / n), f[1], f[2] }'
done

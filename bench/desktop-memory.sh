#!/usr/bin/env bash
# Peak memory of the desktop program on a 3840x2400 photograph (from mate-backgrounds' largest
# picture; a photo-like picture of that size without it), measured by /usr/bin/time -v under Xvfb:
# the window with the photograph loaded and closed again, then a run (1 MB, its output typed into
# the output box), beside tessavo-cli's peak for the same run.
#
#   bench/desktop-memory.sh        BIN=folder of tessavo and tessavo-cli (default: the build's bin)
#
# Needs: make build, Xvfb, xdotool, /usr/bin/time (scripts/install-deps.sh bench screenshots).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
bin=$(cd "${BIN:-$build/bin}" && pwd)
display=:${MEMORY_DISPLAY:-94}
for tool in Xvfb xdotool xdpyinfo /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "desktop-memory.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

width=3840
height=2400
source=/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg
if [ -r "$source" ] && command -v convert >/dev/null; then
  convert "$source" -resize "${width}x${height}!" -quality 95 photo.jpg
else
  "$build/bench/write_photo" photo.jpg "$width" "$height" 95
fi
target_bytes=$((1024 * 1024))
echo "photo.jpg: ${width}x${height}, $(stat -c %s photo.jpg) bytes; target 1 MB"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

peak_mib() { awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$1"; }

# The window with `photo` loaded; `act` runs once it shows (its first argument is the window),
# then the window is closed with Escape.
desktop() {
  local photo=$1 act=$2 log=$3
  printf '[Option]\nMaxSize=1\nMaxSizeUnit=2\nSaveExif=0\nAutoCloseStatusDialog=1\nToolTip=0\n' >Tessavo.ini
  XDG_CONFIG_HOME="$work/config" /usr/bin/time -v -o "$log" "$bin/tessavo" "$photo" &
  local pid=$!
  local id=
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name '^Tessavo$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "desktop-memory.sh: no window" >&2; return 1; }
  sleep 1
  "$act" "$id"
  xdotool windowfocus --sync "$id" key Escape
  wait "$pid"
}

nothing() { :; }
run() {
  # The input box has the focus; three tabs on is the output box. Return starts the run.
  xdotool windowfocus --sync "$1" key Tab Tab Tab
  xdotool type --delay 5 "$work/out.jpg"
  xdotool key Return
  for _ in $(seq 600); do
    [ -s out.jpg ] && [ "$(stat -c %s out.jpg)" -le "$target_bytes" ] && break
    sleep 0.1
  done
  # The status dialog closes by itself; the window takes input again.
  sleep 2
}

# What the program takes by itself (Qt, fonts, the window): the same with a picture of 64x48.
convert photo.jpg -resize '64x48!' small.jpg 2>/dev/null || "$build/bench/write_photo" small.jpg 64 48 95
desktop "$work/small.jpg" nothing small.txt
desktop "$work/photo.jpg" nothing loaded.txt
desktop "$work/photo.jpg" run run.txt
written=$(stat -c %s out.jpg 2>/dev/null || echo 0)
/usr/bin/time -v -o cli.txt "$bin/tessavo-cli" -s 1MB photo.jpg cli-out.jpg >/dev/null 2>&1 || true

printf '%-32s %10s\n' "" "peak MiB"
printf '%-32s %10s\n' "tessavo, 64x48 loaded, no run" "$(peak_mib small.txt)"
printf '%-32s %10s\n' "tessavo, loaded, no run" "$(peak_mib loaded.txt)"
printf '%-32s %10s   (written: %s bytes)\n' "tessavo, run" "$(peak_mib run.txt)" "$written"
printf '%-32s %10s   (written: %s bytes)\n' "tessavo-cli, same run" "$(peak_mib cli.txt)" "$(stat -c %s cli-out.jpg 2>/dev/null || echo 0)"

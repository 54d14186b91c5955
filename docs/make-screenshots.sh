#!/usr/bin/env bash
# The README's screenshots, made from the build in $BUILD_DIR (default build/) under Xvfb: the main
# window with a photograph loaded, the advanced settings, and the status dialog at the end of its
# run. Needs Xvfb, xdotool, ImageMagick's import and the mate-backgrounds photographs
# (scripts/install-deps.sh screenshots installs them).
#   docs/make-screenshots.sh   writes main-window.png, advanced-settings.png and status-dialog.png
#                              in docs/screenshots
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=docs/screenshots
photo=/usr/share/backgrounds/mate/nature/Dune.jpg
display=:${SCREENSHOT_DISPLAY:-93}

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "make-screenshots: $tool is missing (scripts/install-deps.sh screenshots)" >&2; exit 1; }
done
[ -x "$build/bin/tessavo" ] || { echo "make-screenshots: build $build/bin/tessavo first (make build)" >&2; exit 1; }
[ -r "$photo" ] || { echo "make-screenshots: $photo is missing (scripts/install-deps.sh screenshots)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cp "$photo" "$work/photo.jpg"
# Settings of their own, in the folder the program is started in: 300 KB, Exif kept, the status
# dialog left open at the end of the run, and shrinking to fit chosen (the photograph fits
# without it).
printf '[Option]\nMaxSize=300\nMaxSizeUnit=1\nSaveExif=1\nAutoCloseStatusDialog=0\nShrinkToFit=1\n' >"$work/Tessavo.ini"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

program=$(realpath "$build/bin/tessavo")
(cd "$work" && XDG_CONFIG_HOME="$work/config" exec "$program" "$work/photo.jpg") &
pids+=($!)

# The first visible window that bears the program's title.
wait_for_window() {
  local title=$1
  for _ in $(seq 100); do
    local id
    id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | tail -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "make-screenshots: no window called $title" >&2
  return 1
}

mkdir -p "$out"
main=$(wait_for_window Tessavo)
sleep 1  # the preview is drawn

eval "$(xdotool getwindowgeometry --shell "$main")"
# The advanced settings: button 1030 sits at (295, 184) of the window's 342 x 255 dialog units.
xdotool mousemove --window "$main" $((WIDTH * 295 / 342)) $((HEIGHT * 184 / 255)) click 1
advanced=$(wait_for_window 高度な設定)
sleep 0.3
import -window "$advanced" "$out/advanced-settings.png"
xdotool key Escape
sleep 0.3

# The output field sits under the input field; typed into, then the default button starts the run.
xdotool mousemove --window "$main" $((WIDTH / 3)) $((HEIGHT * 92 / 414)) click 1
xdotool type --delay 5 "$work/small.jpg"
xdotool mousemove --window "$main" $((WIDTH - 5)) $((HEIGHT - 5))
sleep 0.3
import -window "$main" "$out/main-window.png"
xdotool key Return
# The dialog takes its closing title once the run has ended.
status=
for _ in $(seq 300); do
  status=$(xdotool search --onlyvisible --name "^処理完了$" 2>/dev/null | tail -n 1 || true)
  [ -n "$status" ] && break
  sleep 0.1
done
sleep 0.5
if [ -z "$status" ]; then
  import -window root "$out/failed.png"
  echo "make-screenshots: the status dialog did not show (the screen is in $out/failed.png)" >&2
  exit 1
fi
import -window "$status" "$out/status-dialog.png"
echo "make-screenshots: wrote main-window.png, advanced-settings.png and status-dialog.png in $out"

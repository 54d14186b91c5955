#!/usr/bin/env bash
# The README's screenshots, made from the build in $BUILD_DIR (default build/) under Xvfb: the main
# window with a photograph loaded, the advanced settings, and the status dialog at the end of its
# run; in English also the About box, the plug-in list, a message box and the open and folder
# dialogs. Needs Xvfb, xdotool, ImageMagick's import and the mate-backgrounds photographs
# (scripts/install-deps.sh screenshots installs them).
#   docs/make-screenshots.sh      writes main-window.png, advanced-settings.png and status-dialog.png
#                                 in docs/screenshots (the windows in Japanese)
#   docs/make-screenshots.sh en   writes every window in English in docs/screenshots/en
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
language=${1:-ja}
out=docs/screenshots
[ "$language" = ja ] || out=docs/screenshots/$language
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
# The language is the settings', whatever the machine's locale.
printf '[Option]\nMaxSize=300\nMaxSizeUnit=1\nSaveExif=1\nAutoCloseStatusDialog=0\nShrinkToFit=1\nLanguage=%s\n' \
  "$language" >"$work/Tessavo.ini"
# The windows' titles, as the program shows them in each language; and where the plug-in list's
# button sits in the advanced settings (a column opens left of it in English).
if [ "$language" = en ]; then
  advanced_title="Advanced Settings" done_title=Done plugins_title="Susie Plug-ins" plugins_button="352 388"
else
  advanced_title=高度な設定 done_title=処理完了 plugins_title=Susieプラグインの設定 plugins_button="332 388"
fi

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

# The newest visible window (a dialog that has no title of ours).
newest_window() { xdotool search --onlyvisible --name '.*' 2>/dev/null | tail -n 1; }
shoot() { sleep 0.5; import -window "$1" "$out/$2.png"; }
all_windows=$([ "$language" = ja ] && echo no || echo yes)

xdotool windowfocus --sync "$main"
if [ "$all_windows" = yes ]; then
  # F1: the About box.
  xdotool key F1
  shoot "$(newest_window)" about
  xdotool key Escape
  sleep 0.3
  # A box: starting with no output is refused with a warning.
  xdotool windowfocus --sync "$main"
  xdotool key Return
  shoot "$(newest_window)" message-box
  xdotool key Return
  sleep 0.3
  # Open, at the same place in every language (left of anything a longer text moves), and with
  # Shift the folder browser.
  xdotool mousemove --window "$main" 432 40 click 1
  shoot "$(newest_window)" open-dialog
  xdotool key Escape
  sleep 0.3
  xdotool keydown shift
  xdotool mousemove --window "$main" 432 40 click 1
  xdotool keyup shift
  shoot "$(newest_window)" folder-dialog
  xdotool key Escape
  sleep 0.3
  xdotool windowfocus --sync "$main"
fi
# The advanced settings: button 1030 comes 13 steps of Tab after the input field, which has the
# focus at the start.
xdotool mousemove --window "$main" 200 40 click 1
for _ in $(seq 13); do xdotool key Tab; done
xdotool key space
advanced=$(wait_for_window "$advanced_title")
sleep 0.3
import -window "$advanced" "$out/advanced-settings.png"
if [ "$all_windows" = yes ]; then
  read -r x y <<<"$plugins_button"
  xdotool mousemove --window "$advanced" "$x" "$y" click 1
  shoot "$(wait_for_window "$plugins_title")" plugin-list
  xdotool key Escape
  sleep 0.3
fi
xdotool key Escape
sleep 0.3

# The output field sits under the input field; typed into, then the default button starts the run.
xdotool mousemove --window "$main" 200 92 click 1
xdotool type --delay 5 "$work/small.jpg"
xdotool mousemove --window "$main" 5 5
sleep 0.3
import -window "$main" "$out/main-window.png"
xdotool key Return
# The dialog takes its closing title once the run has ended.
status=
for _ in $(seq 300); do
  status=$(xdotool search --onlyvisible --name "^$done_title\$" 2>/dev/null | tail -n 1 || true)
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
echo "make-screenshots: wrote $(cd "$out" && ls ./*.png | tr '\n' ' ')in $out"

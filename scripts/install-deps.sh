#!/usr/bin/env bash
# Installs the Debian packages that Tessavo needs to build, test and run.
# Idempotent: only missing packages are installed; apt-get update runs once, and only then.
#   scripts/install-deps.sh          build, test and run
#   scripts/install-deps.sh bench    also the tools that bench/peers.sh compares against
#   scripts/install-deps.sh fuzz     also clang and its sanitizer and libFuzzer runtimes
#   scripts/install-deps.sh screenshots  also what docs/make-screenshots.sh drives the program with
set -euo pipefail

packages=(
  # build
  cmake make g++ pkg-config
  libjpeg62-turbo-dev libpng-dev
  # a CMYK picture's colours through its colour profile
  liblcms2-dev
  # tessavo-cli's option parser and JSON writer
  libcli11-dev nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins
  libgtest-dev libgmock-dev libbenchmark-dev
  # tests: tessavo-cli split across jobs the way several hosts would run it
  parallel
  # the Python module, its tests and the Dask batch example
  python3-dev pybind11-dev python3-numpy python3-pytest python3-distributed
  # tests: cjpeg is the independent reference for the encoder
  libjpeg-turbo-progs
  # tests: the validators of the desktop entry and of the AppStream metadata
  desktop-file-utils appstream
  # Qt's own texts in Japanese for the standard dialogs and buttons
  qt6-translations-l10n
  # our catalogues: lrelease builds them, lupdate checks them against the code
  qt6-l10n-tools
  # the dialog font's Japanese fallback
  fonts-ipafont-gothic fontconfig libfontconfig-dev
)
if [ "${1:-}" = "bench" ]; then
  # stb_image_resize: bench/resize_compare sets the shrink's resampler beside it
  packages+=(imagemagick jpegoptim hyperfine time mate-backgrounds libstb-dev)
fi
if [ "${1:-}" = "screenshots" ]; then
  packages+=(xvfb x11-utils xdotool imagemagick mate-backgrounds)
fi
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
# bench/peers.sh times the photographs of mate-backgrounds: they must be there after the install.
check_photographs() {
  if { [ "${1:-}" = "bench" ] || [ "${1:-}" = "screenshots" ]; } && ! ls /usr/share/backgrounds/mate/*/*.jpg >/dev/null 2>&1; then
    echo "install-deps: mate-backgrounds installed no photographs in /usr/share/backgrounds/mate" >&2
    exit 1
  fi
}
if [ ${#missing[@]} -eq 0 ]; then
  check_photographs "${1:-}"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
check_photographs "${1:-}"

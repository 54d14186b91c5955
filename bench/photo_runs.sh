# The start that bench/shrink.sh and bench/set_budget.sh share, sourced after they set `script`
# (their name, for messages) and `fraction` (their default F). Reads --runs N, --fraction F and
# image paths from the arguments; leaves `cli`, `runs`, `fraction`, `images` (the photographs of
# Debian's mate-backgrounds when none are named), an empty work folder as the current directory
# (removed at exit), and the helpers now_ns and median.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
cli=$build/bin/tessavo-cli
runs=3
images=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --fraction) fraction=$2; shift 2 ;;
    *) images+=("$(realpath "$1")"); shift ;;
  esac
done
[ -x "$cli" ] || { echo "$script: $cli is missing (make build)" >&2; exit 1; }
if [ ${#images[@]} -eq 0 ]; then
  while IFS= read -r photo; do images+=("$photo"); done < <(find /usr/share/backgrounds/mate -name '*.jpg' | sort)
  [ ${#images[@]} -gt 0 ] || { echo "$script: no photographs in /usr/share/backgrounds/mate (scripts/install-deps.sh bench)" >&2; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no Tessavo.ini here

now_ns() { date +%s%N; }
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

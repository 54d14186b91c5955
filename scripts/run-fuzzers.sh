#!/usr/bin/env bash
# Runs the libFuzzer harnesses of a fuzz build (cmake -DTESSAVO_FUZZ=ON) over their corpus.
#   scripts/run-fuzzers.sh BUILD_DIR SECONDS [HARNESS...]
# Each harness first runs every input of its seed corpus (BUILD_DIR/seeds/NAME, written by
# tessavo_fuzz_corpus) and of its growing corpus (BUILD_DIR/corpus/NAME), then makes new inputs
# for SECONDS seconds. Findings (crash-*, leak-*, timeout-*, oom-*) land in BUILD_DIR/findings/NAME/,
# each run's log in BUILD_DIR/logs/NAME.log. Two harnesses run at a time, niced: the machine is
# shared. Exits non-zero when any harness found something.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [HARNESS...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
shift 2
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(jpeg_decoder exif_segment icc_profile bmp_reader png_reader dib_conversion ini_document
             settings_file settings_compression jfif_density clipboard_picture size_option arguments
             input_planning plugin_helper_messages api_fit_jpeg)
fi
jobs=${FUZZ_JOBS:-2}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# The longest input each harness is given: enough for every structure of its format, short
# enough that one input stays quick.
max_len() {
  case $1 in
    jpeg_decoder | bmp_reader | png_reader) echo 65536 ;;
    api_fit_jpeg) echo 16384 ;;
    dib_conversion) echo 32768 ;;
    plugin_helper_messages) echo 8192 ;;
    # Above a camera's Exif segment (44 293 bytes in one test photograph) and the 64 KB a segment
    # may hold, so that a whole segment and what follows it fit.
    exif_segment) echo 131072 ;;
    icc_profile | ini_document | settings_file | settings_compression) echo 4096 ;;
    jfif_density) echo 16384 ;;
    clipboard_picture) echo 65536 ;;
    size_option) echo 64 ;;
    arguments) echo 1024 ;;
    input_planning) echo 4096 ;;
  esac
}

# The seeds are written anew each time; what the fuzzers find goes to the corpus folders.
rm -rf "$build/seeds"
"$build/fuzz/tessavo_fuzz_corpus" "$build/seeds" || exit 1

run_one() {
  local name=$1
  local binary="$build/fuzz/${name}_fuzzer"
  local corpus="$build/corpus/$name"
  local findings="$build/findings/$name"
  local log="$build/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  local options=(-max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10 -rss_limit_mb=2048
                 -artifact_prefix="$findings/" -print_final_stats=1)
  # A picture within the harness's pixel limit needs far less than this; more is a finding.
  if [ "$name" = jpeg_decoder ]; then options+=(-malloc_limit_mb=512); fi
  if [ -f "$source_dir/fuzz/$name.dict" ]; then options+=(-dict="$source_dir/fuzz/$name.dict"); fi
  local started=$SECONDS
  # The harnesses that go through files keep them in memory when the machine allows.
  local tmp=${TMPDIR:-/tmp}
  if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then tmp=/dev/shm; fi
  TMPDIR=$tmp ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    nice -n 10 "$binary" "${options[@]}" "$corpus" "$build/seeds/$name" >"$log" 2>&1
  local status=$?
  local execs speed
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ $status -eq 0 ]; then
    printf '%-15s ok       %6ss %12s runs %8s runs/s  %5s in corpus\n' "$name" $((SECONDS - started)) \
      "${execs:-?}" "${speed:-?}" "$(ls "$corpus" | wc -l)"
  else
    printf '%-15s FINDING  exit %s; see %s and %s\n' "$name" "$status" "$log" "$findings"
    grep -E '^==[0-9]+==ERROR|runtime error|check failed|^SUMMARY' "$log" | head -5
  fi
  return $status
}

failed=0
running=0
pids=()
for name in "${harnesses[@]}"; do
  if [ ! -x "$build/fuzz/${name}_fuzzer" ]; then
    echo "no harness $name in $build/fuzz" >&2
    failed=1
    continue
  fi
  run_one "$name" &
  pids+=($!)
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ $running -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed

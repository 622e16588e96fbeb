#!/usr/bin/env bash
# Runs each fuzzer for a bounded time: run_fuzzers.sh BUILD_DIR SECONDS.
# Seeds come from our own tools (fuzz_seeds); the growing corpus stays in
# BUILD_DIR/fuzz/corpus, crash inputs in BUILD_DIR/fuzz/crashes.
set -euo pipefail
build=${1:?usage: run_fuzzers.sh BUILD_DIR SECONDS}
seconds=${2:-30}
fuzz_dir="$build/fuzz"
"$fuzz_dir/fuzz_seeds" "$fuzz_dir/seeds"
status=0
# The tools' readers of map and PCX files start from the program's seeds.
seeds_of() {
  case "$1" in
    maze_mapfile) echo maze_map ;;
    maze_pcxfile) echo maze_pcx ;;
    *) echo "$1" ;;
  esac
}
for target in datafile sprites tiles font palette maze_map maze_pcx maze_mapfile maze_pcxfile input_script options; do
  corpus="$fuzz_dir/corpus/$target"
  crashes="$fuzz_dir/crashes/$target/"
  mkdir -p "$corpus" "$crashes"
  echo "== fuzz_$target for ${seconds}s"
  if ! "$fuzz_dir/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$crashes" "$corpus" "$fuzz_dir/seeds/$(seeds_of "$target")"; then
    echo "fuzz_$target found a failure; inputs in $crashes"
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan + UBSan) and runs each for a bounded time over its
# saved corpus. New findings land in fuzz/findings/<target>/; add the ones worth keeping to
# fuzz/corpus/<target>/ so the normal test run replays them.
#   bash fuzz/run_all.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${TAVRO_FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTAVRO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"
status=0
for bin in "$build"/fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  corpus=fuzz/corpus/$name
  work=$build/fuzz-work/$name
  findings=fuzz/findings/$name
  mkdir -p "$corpus" "$work" "$findings"
  echo "== $name (${seconds}s)"
  if ! QT_QPA_PLATFORM=offscreen "$bin" "$work" "$corpus" -max_total_time="$seconds" \
        -artifact_prefix="$findings/" -print_final_stats=1; then
    echo "!! $name found a crash: see $findings"
    status=1
  fi
done
exit $status

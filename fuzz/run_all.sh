#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan + UBSan) and runs each for a bounded time over its
# saved corpus. Any sanitizer finding stops the target and fails the script; its input is kept in
# fuzz/findings/<target>/. Add the ones worth keeping to fuzz/corpus/<target>/ so the normal test
# run replays them.
#   bash fuzz/run_all.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${TAVRO_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${TAVRO_JOBS:-$(nproc)}
bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTAVRO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$jobs"
# Undefined behaviour is built not to recover; the options make sure nothing only prints and goes on.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:print_summary=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1:${UBSAN_OPTIONS:-}"
failed=()
ran=0
for bin in "$build"/fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin")
  corpus=fuzz/corpus/$name
  work=$build/fuzz-work/$name
  findings=fuzz/findings/$name
  mkdir -p "$corpus" "$work" "$findings"
  echo "== $name (${seconds}s)"
  ran=$((ran + 1))
  started=$work/.started
  touch "$started"
  rc=0
  QT_QPA_PLATFORM=offscreen "$bin" "$work" "$corpus" -max_total_time="$seconds" \
    -artifact_prefix="$findings/" -print_final_stats=1 || rc=$?
  if ((rc != 0)); then
    kept=$(find "$findings" -type f -newer "$started" | tr '\n' ' ')
    echo "!! $name failed (exit $rc); input kept: ${kept:-none}"
    failed+=("$name")
  fi
done
if ((ran == 0)); then
  echo "fuzz: no targets were built in $build/fuzz" >&2
  exit 1
fi
if ((${#failed[@]} > 0)); then
  echo "fuzz: ${#failed[@]} of $ran targets failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all $ran targets ran ${seconds}s without a finding"

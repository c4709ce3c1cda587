#!/usr/bin/env bash
# Set up, build and start tavro on the bundled sample video.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TAVRO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target tavro
sample=resources/tavro/sample/sample.avi
if [ -f "$sample" ]; then
  exec "$build/bin/tavro" "$sample" "$@"
fi
exec "$build/bin/tavro" "$@"

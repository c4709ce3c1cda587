#!/usr/bin/env bash
# Set up, build and start tavro on the bundled sample video.
set -euo pipefail
cd "$(dirname "$0")/.."
# Without a display the program cannot open its window: say so before spending time on a build.
has_platform=
for arg in "$@"; do
  case "$arg" in -platform|--platform|-display|--display) has_platform=1 ;; esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "$has_platform" ]; then
  echo "run-tavro.sh: no display to open windows on (DISPLAY and WAYLAND_DISPLAY are not set); run it from a desktop session, or headless with QT_QPA_PLATFORM=offscreen bash scripts/run-tavro.sh or xvfb-run bash scripts/run-tavro.sh" >&2
  exit 1
fi
bash scripts/setup.sh
build=${TAVRO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target tavro
sample=resources/tavro/sample/sample.avi
if [ -f "$sample" ]; then
  exec "$build/bin/tavro" "$sample" "$@"
fi
exec "$build/bin/tavro" "$@"

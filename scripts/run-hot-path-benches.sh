#!/usr/bin/env bash
# The hot paths against their baselines, each pair in one run of its bench program, pinned to two
# cores, with repetitions of the two sides interleaved in random order so that a host whose speed
# drifts moves both alike. Prints min / median / max of each side and the ratio of the medians.
#
#   bash scripts/run-hot-path-benches.sh [build dir] [output dir]
#
# Environment: CORES (default 4,5, or 0,1 on a machine with fewer than six), REPS (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$(mktemp -d /tmp/tavro-benches.XXXXXX)}
reps=${REPS:-3}
if [[ -z ${CORES:-} ]]; then
    if (($(nproc) >= 6)); then CORES=4,5; else CORES=0,1; fi
fi
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen

# name ; program ; filter ; ours ; baseline ; kind (time: lower is better; pace: higher is better)
rows=(
    "start to first painted frame;shell/bench_shell_startup_bench;BM_StartToFirstPaint;BM_StartToFirstPaint;BM_StartToFirstPaint_Baseline;time"
    "hand-over to a running copy;shell/bench_shell_startup_bench;BM_HandOver;BM_HandOver;BM_HandOver_Baseline;time"
    "grey AVI 1280x1024;platform/bench_platform_avi_bench;BM_Y800_(Sequential_Ours|PlainRead)$;BM_Y800_Sequential_Ours;BM_Y800_PlainRead;pace"
    "TIFF sequence, frame getter;video/bench_video_sequence_bench;BM_(Getter|PlainRead)_Tiff$;BM_Getter_Tiff;BM_PlainRead_Tiff;pace"
    "display 8-bit, actual size;video/bench_video_display_bench;BM_(Ours|OpenCv)_Grey8Lut/0$;BM_Ours_Grey8Lut/0;BM_OpenCv_Grey8Lut/0;time"
    "tracking 64 x 21x21, 1280x1024;analysis/bench_analysis_tracking_bench;BM_(Search|MatchTemplateBaseline)/1280/1024/64/10$;BM_Search/1280/1024/64/10;BM_MatchTemplateBaseline/1280/1024/64/10;time"
    "board readout 1280x1024;camera/bench_camera_board_bench;Readout/[01]/1024$;Readout/1/1024;Readout/0/1024;pace"
    "Step Back through a 250-frame H.264 group, 1280x720;platform/bench_platform_stepback_bench;BM_Step(Back|Forward);BM_StepBack;BM_StepForward;time"
)

echo "cores $CORES, $reps repetitions, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%H:%M:%S) UTC" | tee "$out/summary.txt"
for row in "${rows[@]}"; do
    IFS=';' read -r name program filter ours base kind <<<"$row"
    json="$out/$(basename "$program")-$(echo "$ours" | tr -c 'A-Za-z0-9' _).json"
    taskset -c "$CORES" "$build/bench/$program" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
        --benchmark_enable_random_interleaving=true --benchmark_format=json --benchmark_out="$json" \
        --benchmark_out_format=json >/dev/null 2>"$json.err" || { echo "$name: bench failed (see $json.err)"; continue; }
    python3 - "$json" "$name" "$ours" "$base" "$kind" <<'EOF' | tee -a "$out/summary.txt"
import json, statistics, sys
path, name, ours, base, kind = sys.argv[1:]
runs = json.load(open(path))["benchmarks"]
# The run's name without the options Google Benchmark appends (iterations:10, manual_time, ...).
def bare(run):
    return "/".join(p for p in run.split("/") if ":" not in p and not p.endswith("_time"))
def times(label):
    mine = [b for b in runs if b.get("run_type") == "iteration" and bare(b["run_name"]) == label]
    if not mine:
        sys.exit(f"{name}: no runs of {label}")
    return [b["real_time"] for b in mine], mine[0]["time_unit"]
(a, unit), (b, _) = times(ours), times(base)
fmt = lambda t: " / ".join(f"{v:.4g}" for v in (min(t), statistics.median(t), max(t)))
ratio = statistics.median(a) / statistics.median(b)
if kind == "pace":
    ratio = 1 / ratio
print(f"{name}: ours {fmt(a)} {unit}, baseline {fmt(b)} {unit}, "
      + (f"{ratio:.3f}x of its pace" if kind == "pace" else f"{ratio:.3f}x its time"))
EOF
done
echo "results in $out"

#!/bin/bash
# Compile-only speed of the GLSL front end against glslangValidator, whole
# processes on the same files, the two in turn (the one going first
# alternating). Prints per shader the median times, the median of the pairs'
# ratios (glslpp / glslangValidator) with its spread (10th to 90th
# percentile), and the peak memory of both; then the median ratio over the
# shaders (goal: at most 0.5). Only shaders both tools accept are timed: the
# others are listed with each tool's answer. A tool that crashes ends the
# script. The shaders are those of the shader folder and the large ones
# (0.1 to 1 MB) scripts/gen-glsl-large-shaders.py writes. Then the time the
# built-in declarations take per stage (goal: under 2 ms each).
# usage: scripts/bench-glsl-frontend.sh [build-dir] [shader-dir] [runs]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-glsl}
SHADERS=${2:-$ROOT/tests/glslpp_oracle/shaders}
RUNS=${3:-9}
GLSLPP="$BUILD/tools/glslpp/glslpp"
LARGE=$(mktemp -d /tmp/bench-glsl-frontend-large.XXXXXX)
trap 'rm -rf "$LARGE"' EXIT
python3 "$ROOT/scripts/gen-glsl-large-shaders.py" "$LARGE"
python3 - "$GLSLPP" "$RUNS" "$SHADERS" "$LARGE" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
glslpp, runs, folders = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
stages = ("vert", "frag", "comp", "geom", "tesc", "tese")
files = [os.path.join(folder, f) for folder in folders
         for f in sorted(os.listdir(folder)) if f.rsplit(".", 1)[-1] in stages]


RSS = tempfile.NamedTemporaryFile(prefix="bench-glsl-frontend-")


def timed(command):
    """Wall time and exit status of one fresh process; a crash ends the
    script."""
    start = time.perf_counter()
    code = subprocess.run(command, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - start
    if code < 0:
        sys.exit("bench-glsl-frontend: %s died of signal %d" % (" ".join(command), -code))
    return elapsed, code


def peak_kib(command):
    """Peak RSS of one more, untimed run, from /usr/bin/time: a child's own
    figure would count the Python process it was forked from."""
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", RSS.name] + command,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(RSS.name) as f:
        return int(f.read().split()[-1])


def quantile(values, q):
    values = sorted(values)
    return values[min(int(q * (len(values) - 1) + 0.5), len(values) - 1)]


ratios, refused, worst, memory_ratios = [], [], [], []
print("%-32s %10s %10s %6s %11s %9s %9s" % ("shader", "glslang ms", "glslpp ms", "ratio",
                                           "p10-p90", "glslang K", "glslpp K"))
for path in files:
    name = os.path.basename(path)
    theirs_cmd, ours_cmd = ["glslangValidator", "-d", path], [glslpp, "-d", path]
    _, their_status = timed(theirs_cmd)  # also warms the page cache
    _, our_status = timed(ours_cmd)
    if their_status or our_status:
        refused.append("%s (glslangValidator %d, glslpp %d)" % (name, their_status, our_status))
        continue
    theirs, ours, pair_ratios = [], [], []
    for i in range(runs):
        order = [(theirs_cmd, theirs), (ours_cmd, ours)]
        for command, times in (order if i % 2 == 0 else order[::-1]):
            t, status = timed(command)
            if status:
                sys.exit("bench-glsl-frontend: %s failed on a later run" % " ".join(command))
            times.append(t)
        pair_ratios.append(ours[-1] / theirs[-1])
    their_kb, our_kb = [peak_kib(theirs_cmd)], [peak_kib(ours_cmd)]
    a, b = statistics.median(theirs), statistics.median(ours)
    r = statistics.median(pair_ratios)
    ratios.append(r)
    memory_ratios.append((statistics.median(our_kb) / statistics.median(their_kb), name))
    worst.append((r, name))
    print("%-32s %10.2f %10.2f %6.2f %5.2f-%-5.2f %9d %9d" % (
        name, a * 1e3, b * 1e3, r, quantile(pair_ratios, 0.1), quantile(pair_ratios, 0.9),
        statistics.median(their_kb), statistics.median(our_kb)))
if ratios:
    print("median ratio %.2f over %d files (p10-p90 of the files' ratios %.2f-%.2f)" % (
        statistics.median(ratios), len(ratios), quantile(ratios, 0.1), quantile(ratios, 0.9)))
if worst:
    # The goals hold per shader: time at most 0.5, peak memory at most 1.0.
    print("largest time ratio %.2f (%s); largest peak-memory ratio %.2f (%s)" % (
        max(worst) + max(memory_ratios)))
if refused:
    print("not timed (refused by a tool): " + ", ".join(refused))
PY
# The built-ins of each stage: all of them, and those a realistic shader of
# the stage names.
REALISTIC=()
for f in es300_skinning.vert gl330_deferred.frag es310_particles.comp es320_explode.geom \
         es320_terrain.tesc es320_terrain.tese; do
  [ -f "$SHADERS/$f" ] && REALISTIC+=("$SHADERS/$f")
done
"$GLSLPP" --time-builtins "${REALISTIC[@]}"

#!/bin/bash
# Compile-only speed of the GLSL front end against glslangValidator, whole
# processes on the same files, interleaved. Prints per shader the median
# times and their ratio (glslpp / glslangValidator), the median ratio (goal:
# at most 0.5) and how many files each accepted; then the time the
# built-in declarations take per stage (goal: under 2 ms each).
# usage: scripts/bench-glsl-frontend.sh [build-dir] [shader-dir] [runs]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build-glsl}
SHADERS=${2:-$ROOT/tests/glslpp_oracle/shaders}
RUNS=${3:-9}
GLSLPP="$BUILD/tools/glslpp/glslpp"
python3 - "$GLSLPP" "$SHADERS" "$RUNS" <<'PY'
import os, statistics, subprocess, sys, time
glslpp, shaders, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
stages = ("vert", "frag", "comp", "geom", "tesc", "tese")
files = sorted(f for f in os.listdir(shaders) if f.rsplit(".", 1)[-1] in stages)

def timed(command):
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    return time.perf_counter() - start, status

ratios, accepted = [], {"glslangValidator": 0, "glslpp": 0}
print("%-32s %10s %10s %6s" % ("shader", "glslang ms", "glslpp ms", "ratio"))
for name in files:
    path = os.path.join(shaders, name)
    theirs, ours = [], []
    for _ in range(runs):
        t, their_status = timed(["glslangValidator", "-d", path])
        theirs.append(t)
        t, our_status = timed([glslpp, "-d", path])
        ours.append(t)
    accepted["glslangValidator"] += their_status == 0
    accepted["glslpp"] += our_status == 0
    a, b = statistics.median(theirs), statistics.median(ours)
    ratios.append(b / a)
    print("%-32s %10.2f %10.2f %6.2f" % (name, a * 1e3, b * 1e3, b / a))
print("median ratio %.2f over %d files" % (statistics.median(ratios), len(files)))
print("accepted: glslangValidator %d, glslpp %d of %d" %
      (accepted["glslangValidator"], accepted["glslpp"], len(files)))
PY
# The built-ins of each stage: all of them, and those a realistic shader of
# the stage names.
REALISTIC=()
for f in es300_skinning.vert gl330_deferred.frag es310_particles.comp es320_explode.geom \
         es320_terrain.tesc es320_terrain.tese; do
  [ -f "$SHADERS/$f" ] && REALISTIC+=("$SHADERS/$f")
done
"$GLSLPP" --time-builtins "${REALISTIC[@]}"

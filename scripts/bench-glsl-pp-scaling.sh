#!/usr/bin/env bash
# Scaling benchmark of the GLSL preprocessor on hostile source shapes (not a
# test: nothing here passes or fails). Each shape is generated with a count
# of N, 2N and 4N, run through glslpp (its dump goes to /dev/null, its size
# is counted), and printed with the wall time, the ratio of that time to the
# time at N (near 2 and 4 when the cost is linear), the peak memory per
# source byte and the bytes the dump printed.
#
# usage: scripts/bench-glsl-pp-scaling.sh [N] [glslpp]
#   N       count of the smallest size (default 20000)
#   glslpp  the tool to run (default build/tools/glslpp/glslpp)
#   SHAPES  environment: the shapes to run, blank-separated (default all)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
N=${1:-20000}
GLSLPP=${2:-$ROOT/build/tools/glslpp/glslpp}
SHAPES=${SHAPES:-"defines redefine chain chain-uses unclosed params braces parens words"}
if [ ! -x "$GLSLPP" ]; then
  echo "bench-glsl-pp-scaling: no glslpp at $GLSLPP (build the glslpp target)" >&2
  exit 2
fi
TIME=/usr/bin/time
[ -x "$TIME" ] || TIME="" # without it the peak memory is not measured

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# gen SHAPE COUNT FILE
gen() {
  python3 - "$1" "$2" "$3" <<'EOF'
import sys
shape, k, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
out = []
if shape == "defines":      # k macros, then k uses: lookup per #define and per word
    out += ["#define M%d %d\n" % (i, i) for i in range(k)]
    out += ["M%d\n" % i for i in range(k)]
elif shape == "redefine":   # one name defined and removed k times
    out += ["#define A %d\n#undef A\n" % i for i in range(k)]
    out.append("A\n")
elif shape == "chain":      # M_k -> M_(k-1) -> ... -> x, used once
    out.append("#define M0 x\n")
    out += ["#define M%d M%d\n" % (i, i - 1) for i in range(1, k)]
    out.append("M%d\n" % (k - 1))
elif shape == "chain-uses": # a chain of k/16 used 16 times
    d = max(k // 16, 1)
    out.append("#define M0 x\n")
    out += ["#define M%d M%d\n" % (i, i - 1) for i in range(1, d)]
    out += ["M%d\n" % (d - 1)] * 16
elif shape == "unclosed":   # k unclosed invocations
    out.append("#define F(x) x\n")
    out += ["F(\n"] * k
elif shape == "params":     # one #define with k parameters
    out.append("#define F(" + ",".join("p%d" % i for i in range(k)) + ") p0\n")
elif shape == "braces":     # k open braces, one a line, in the dump
    out += ["{\n"] * k
elif shape == "parens":     # 16k bytes, one token each
    out.append("(" * (16 * k))
elif shape == "words":      # 4k short distinct words
    out += ["w%d " % i for i in range(4 * k)]
else:
    sys.exit("unknown shape " + shape)
open(path, "w").write("".join(out))
EOF
}

printf '%-11s %9s %10s %9s %6s %10s %12s\n' shape count bytes seconds ratio "peak B/B" "dump bytes"
for SHAPE in $SHAPES; do
  BASE=""
  for MUL in 1 2 4; do
    COUNT=$((N * MUL))
    SRC="$WORK/$SHAPE-$COUNT.glsl"
    gen "$SHAPE" "$COUNT" "$SRC"
    BYTES=$(stat -c %s "$SRC")
    START=$(date +%s.%N)
    if [ -n "$TIME" ]; then
      "$TIME" -f %M -o "$WORK/rss" "$GLSLPP" "$SRC" 2>/dev/null | wc -c >"$WORK/out" || true
      RSS_KB=$(tail -n 1 "$WORK/rss")
    else
      "$GLSLPP" "$SRC" 2>/dev/null | wc -c >"$WORK/out" || true
      RSS_KB=""
    fi
    END=$(date +%s.%N)
    SECS=$(python3 -c "print('%.3f' % ($END - $START))")
    [ -n "$BASE" ] || BASE=$SECS
    RATIO=$(python3 -c "print('%.2f' % ($SECS / max($BASE, 0.001)))")
    PEAK=$([ -n "$RSS_KB" ] && python3 -c "print('%.1f' % ($RSS_KB * 1024 / max($BYTES, 1)))" || echo n/a)
    printf '%-11s %9d %10d %9s %6s %10s %12d\n' "$SHAPE" "$COUNT" "$BYTES" "$SECS" "$RATIO" "$PEAK" \
      "$(cat "$WORK/out")"
  done
done

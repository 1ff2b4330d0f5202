#!/usr/bin/env bash
# Scaling benchmark of the GLSL preprocessor on hostile source shapes (not a
# test: nothing here passes or fails on time). Each shape is generated with
# a count of N, 2N and 4N and run through glslpp -E (its output goes to
# /dev/null; its size is counted once), RUNS rounds in which the three sizes
# are taken in turn (the order rotating). Prints per shape and size the
# median wall time, the median over the rounds of the ratio of that time to
# the time at N in the same round (near 2 and 4 when the cost is linear)
# with its spread (10th to 90th percentile), the peak memory per source
# byte and the bytes printed. A run that fails ends the script; sources
# that glslpp must refuse (invocations that never close, more than 1024
# macro parameters) must end with its preprocessing error (status 1).
#
# usage: scripts/bench-glsl-pp-scaling.sh [N] [glslpp]
#   N       count of the smallest size (default 8000, so that 4N stays
#           within the compile's source limit of 1 MiB)
#   glslpp  the tool to run (default build/tools/glslpp/glslpp)
#   SHAPES  environment: the shapes to run, blank-separated (default all)
#   RUNS    environment: rounds (default 5)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
N=${1:-8000}
GLSLPP=${2:-$ROOT/build/tools/glslpp/glslpp}
SHAPES=${SHAPES:-"defines redefine chain chain-uses unclosed params braces parens words"}
RUNS=${RUNS:-5}
if [ ! -x "$GLSLPP" ]; then
  echo "bench-glsl-pp-scaling: no glslpp at $GLSLPP (build the glslpp target)" >&2
  exit 2
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_NAME=bench-glsl-pp-scaling
# shellcheck source=scripts/bench-lib.sh
source "$ROOT/scripts/bench-lib.sh"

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

# refused SHAPE COUNT: whether glslpp must refuse the shape's source with
# a preprocessing error: invocations that never close, and more macro
# parameters than its limit of 1024.
refused() { [ "$1" = unclosed ] || { [ "$1" = params ] && [ "$2" -gt 1024 ]; }; }

# pp SHAPE COUNT OUT SOURCE: one timed run of glslpp -E (run of
# bench-lib.sh), which must succeed, or end with status 1 when refused.
pp() {
  if refused "$1" "$2"; then
    run "$3" "$ROOT/scripts/bench-expect-status.sh" 1 "$GLSLPP" -E "$4"
  else
    run "$3" "$GLSLPP" -E "$4"
  fi
}

# pp_output SHAPE COUNT SOURCE: glslpp -E's output, with the same rule.
pp_output() {
  if refused "$1" "$2"; then
    "$ROOT/scripts/bench-expect-status.sh" 1 "$GLSLPP" -E "$3" 2>/dev/null
  else
    "$GLSLPP" -E "$3"
  fi
}

printf '%-11s %9s %10s %9s %6s %11s %10s %12s\n' shape count bytes "ms" ratio "p10-p90" \
  "peak B/B" "output B"
for SHAPE in $SHAPES; do
  for MUL in 1 2 4; do
    gen "$SHAPE" $((N * MUL)) "$WORK/$SHAPE-$MUL.glsl"
    rm -f "$WORK/$SHAPE-$MUL".{ms,kb}
  done
  # Warm the page cache.
  pp "$SHAPE" "$N" "$WORK/warm" "$WORK/$SHAPE-1.glsl"
  for round in $(seq "$RUNS"); do
    case $((round % 3)) in
    0) ORDER="1 2 4" ;;
    1) ORDER="2 4 1" ;;
    *) ORDER="4 1 2" ;;
    esac
    for MUL in $ORDER; do
      pp "$SHAPE" $((N * MUL)) "$WORK/$SHAPE-$MUL" "$WORK/$SHAPE-$MUL.glsl"
    done
  done
  for MUL in 1 2 4; do
    SRC="$WORK/$SHAPE-$MUL.glsl"
    BYTES=$(stat -c %s "$SRC")
    paste -d' ' "$WORK/$SHAPE-$MUL.ms" "$WORK/$SHAPE-1.ms" |
      awk '{ printf "%.4f\n", ($2 > 0) ? $1 / $2 : 0 }' >"$WORK/ratio"
    OUT_BYTES=$(pp_output "$SHAPE" $((N * MUL)) "$SRC" | wc -c) # counted, not timed
    RSS_KB=$(median <"$WORK/$SHAPE-$MUL.kb")
    printf '%-11s %9d %10d %9.1f %6.2f %11s %10.1f %12d\n' "$SHAPE" $((N * MUL)) "$BYTES" \
      "$(median <"$WORK/$SHAPE-$MUL.ms")" "$(median <"$WORK/ratio")" "$(ratio_spread "$WORK/ratio")" \
      "$(awk -v k="$RSS_KB" -v b="$BYTES" 'BEGIN { printf "%.1f", k * 1024 / (b > 0 ? b : 1) }')" \
      "$OUT_BYTES"
  done
done

#!/usr/bin/env bash
# Scaling benchmark of the Polyvex writer (not a test: nothing here passes
# or fails). Generates OpenCL kernels of about 1k, 10k and 100k IR
# instructions (straight-line arithmetic, loops with phis, private, local
# and global memory, calls of defined helpers), runs each through pxopt with
# only px-writer-prepare and with px-writer-prepare,px-writer, RUNS pairs of
# fresh processes taken in turn (the one going first alternating), and takes
# each pair's difference of CPU times as the writer's time: the median and
# its spread (10th to 90th percentile) over the pairs. Prints that time per
# thousand IR instructions for each size and the ratios 10k/1k and 100k/1k:
# near 1 when the writer's cost grows linearly (goal: at most 1.5; a higher
# one points at a quadratic map, list or walk). A last line times a module
# of many kernels sharing one large helper, which every kernel's record
# translates again; the one after it runs that module through the whole
# OpenCL pipeline (which copies the helper per kernel), in turn with the
# writer alone: time and peak memory ratios with their spread. A failing
# run ends the script.
#
# usage: scripts/bench-writer.sh [pxopt]
#   pxopt  the tool to run (default build/tools/pxopt/pxopt)
#   RUNS   environment: pairs per size and pipeline (default 5)
#   SIZES  environment: IR instruction counts, blank-separated (default "1000 10000 100000")
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PXOPT=${1:-$ROOT/build/tools/pxopt/pxopt}
RUNS=${RUNS:-5}
SIZES=${SIZES:-"1000 10000 100000"}
if [ ! -x "$PXOPT" ]; then
  echo "bench-writer: no pxopt at $PXOPT (build the pxopt target)" >&2
  exit 2
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

python3 - "$PXOPT" "$RUNS" "$WORK" $SIZES <<'EOF'
import os, subprocess, sys

pxopt, runs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sizes = [int(s) for s in sys.argv[4:]]
HELPERS = 16


def generate(target):
    """A kernel of about target IR instructions; returns (text, count)."""
    lines = ['target triple = "zyt64"', "",
             "@tile = internal addrspace(3) global [64 x i32] undef, align 4", ""]
    count = 0
    for h in range(HELPERS):
        lines += ["define internal i32 @helper%d(i32 %%a, i32 %%b) #0 {" % h,
                  "  %%s = add i32 %%a, %d" % (h + 1),
                  "  %m = mul i32 %s, %b",
                  "  %x = xor i32 %m, %a",
                  "  ret i32 %x", "}", ""]
        count += 4
    # The private array's address is taken as an integer, so it lives in
    # private memory rather than in registers.
    body = ["entry:",
            "  %priv = alloca [16 x i32], align 4",
            "  %where = ptrtoint [16 x i32]* %priv to i32",
            "  %start = add i32 %seed, %where",
            "  br label %u0"]
    count += 4
    v = "%start"
    u = 0
    while count < target:
        p = "u%d" % u
        body += ["%s:" % p,
                 # straight-line arithmetic
                 "  %%%s.a = add i32 %s, %d" % (p, v, u + 3),
                 "  %%%s.b = mul i32 %%%s.a, 7" % (p, p),
                 "  %%%s.c = xor i32 %%%s.b, %%%s.a" % (p, p, p),
                 "  %%%s.d = shl i32 %%%s.c, 2" % (p, p),
                 "  %%%s.e = lshr i32 %%%s.d, 1" % (p, p),
                 "  %%%s.f = sub i32 %%%s.e, %%%s.b" % (p, p, p),
                 "  %%%s.g = and i32 %%%s.f, 15" % (p, p),
                 # private memory
                 "  %%%s.pp = getelementptr inbounds [16 x i32], [16 x i32]* %%priv, i32 0, i32 %%%s.g" % (p, p),
                 "  store i32 %%%s.f, i32* %%%s.pp, align 4" % (p, p),
                 "  %%%s.pl = load i32, i32* %%%s.pp, align 4" % (p, p),
                 # local memory
                 "  %%%s.lp = getelementptr inbounds [64 x i32], [64 x i32] addrspace(3)* @tile, i32 0, i32 %%%s.g" % (p, p),
                 "  store i32 %%%s.pl, i32 addrspace(3)* %%%s.lp, align 4" % (p, p),
                 "  %%%s.ll = load i32, i32 addrspace(3)* %%%s.lp, align 4" % (p, p),
                 # global memory
                 "  %%%s.gp = getelementptr inbounds i32, i32 addrspace(1)* %%out, i32 %%%s.g" % (p, p),
                 "  %%%s.gl = load i32, i32 addrspace(1)* %%%s.gp, align 4" % (p, p),
                 "  %%%s.gs = add i32 %%%s.gl, %%%s.ll" % (p, p, p),
                 "  store i32 %%%s.gs, i32 addrspace(1)* %%%s.gp, align 4" % (p, p),
                 # a call of a defined helper
                 "  %%%s.r = call i32 @helper%d(i32 %%%s.gs, i32 %%%s.a)" % (p, u % HELPERS, p, p),
                 "  br label %%%s.loop" % p,
                 # a loop with phis
                 "%s.loop:" % p,
                 "  %%%s.i = phi i32 [ 0, %%%s ], [ %%%s.in, %%%s.loop ]" % (p, p, p, p),
                 "  %%%s.acc = phi i32 [ %%%s.r, %%%s ], [ %%%s.an, %%%s.loop ]" % (p, p, p, p, p),
                 "  %%%s.an = add i32 %%%s.acc, %%%s.i" % (p, p, p),
                 "  %%%s.in = add i32 %%%s.i, 1" % (p, p),
                 "  %%%s.c1 = icmp slt i32 %%%s.in, %%n" % (p, p),
                 "  br i1 %%%s.c1, label %%%s.loop, label %%u%d" % (p, p, u + 1)]
        count += 25
        v = "%%%s.an" % p
        u += 1
    body += ["u%d:" % u,
             "  store i32 %s, i32 addrspace(1)* %%out, align 4" % v,
             "  ret void"]
    count += 2
    lines += ["define spir_kernel void @bench(i32 addrspace(1)* %out, i32 %n, i32 %seed) {"]
    lines += body
    lines += ["}", "", "attributes #0 = { noinline }", "",
              "!opencl.ocl.version = !{!0}", "!0 = !{i32 2, i32 0}", ""]
    return "\n".join(lines), count


def once(path, passes):
    """CPU time (user + system) and peak RSS in KB of one run of pxopt."""
    p = subprocess.Popen([pxopt, "-no-verify-each", "-passes=" + passes, path],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("bench-writer: pxopt -passes=%s failed on %s:\n%s" % (passes, path, err))
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def paired(path, a, b):
    """runs pairs of runs of the pass lists a and b, in turn: the lists of
    CPU times and of peaks of each, in pair order."""
    once(path, a)  # warm the page cache
    once(path, b)
    ta, tb, pa, pb = [], [], [], []
    for i in range(runs):
        for passes, times, peaks in ((a, ta, pa), (b, tb, pb))[:: 1 if i % 2 == 0 else -1]:
            t, peak = once(path, passes)
            times.append(t)
            peaks.append(peak)
    return ta, tb, pa, pb


def quantile(values, q):
    values = sorted(values)
    return values[min(int(q * (len(values) - 1) + 0.5), len(values) - 1)]


def writer_time(path):
    """The writer's time: (median, p10, p90) of the pairs' differences
    between prepare+writer and prepare alone, and prepare's median."""
    base, full, _, _ = paired(path, "function(px-writer-prepare)",
                              "function(px-writer-prepare),px-writer")
    diffs = [f - b for f, b in zip(full, base)]
    return (quantile(diffs, 0.5), quantile(diffs, 0.1), quantile(diffs, 0.9),
            quantile(base, 0.5), quantile(full, 0.5))


rows = []
for size in sizes:
    text, count = generate(size)
    path = "%s/kernel-%d.ll" % (work, size)
    with open(path, "w") as f:
        f.write(text)
    writer, low, high, base, full = writer_time(path)
    rows.append((size, count, base, full, writer, writer * 1000.0 / count, low, high))

print("%8s %8s %10s %10s %10s %15s %12s" % ("size", "IR insts", "prepare s", "+writer s",
                                            "writer s", "p10-p90", "ms/1k insts"))
for size, count, base, full, writer, per, low, high in rows:
    print("%8d %8d %10.3f %10.3f %10.3f %7.3f-%-7.3f %12.3f"
          % (size, count, base, full, writer, low, high, per * 1000))
if len(rows) >= 2 and rows[0][5] > 0:
    ratios = ["%d/%d %.2f" % (r[0], rows[0][0], r[5] / rows[0][5]) for r in rows[1:]]
    print("ratios of the writer's time per 1k instructions: " + ", ".join(ratios) +
          " (goal: at most 1.5)")


def shared_helper(kernels, helper_size):
    """A module of kernels that all call one helper of helper_size
    instructions: each kernel's record holds its own copy of the helper, so
    the writer's work grows with kernels x helper_size."""
    lines = ['target triple = "zyt64"', "",
             "define internal i32 @shared(i32 %a) #0 {"]
    v = "%a"
    for i in range(helper_size):
        lines.append("  %%h%d = %s i32 %s, %d" % (i, ("add", "mul", "xor")[i % 3], v, i + 1))
        v = "%%h%d" % i
    lines += ["  ret i32 %s" % v, "}", ""]
    for k in range(kernels):
        lines += ["define spir_kernel void @k%d(i32 addrspace(1)* %%out, i32 %%x) {" % k,
                  "  %r = call i32 @shared(i32 %x)",
                  "  store i32 %r, i32 addrspace(1)* %out, align 4",
                  "  ret void", "}", ""]
    lines += ["attributes #0 = { noinline }", "",
              "!opencl.ocl.version = !{!0}", "!0 = !{i32 2, i32 0}", ""]
    return "\n".join(lines)


KERNELS, HELPER = 32, 2000
path = "%s/shared-helper.ll" % work
with open(path, "w") as f:
    f.write(shared_helper(KERNELS, HELPER))
writer, low, high, _, _ = writer_time(path)
print("shared helper: %d kernels x %d-instruction helper: writer %.3f s (p10-p90 %.3f-%.3f), "
      "%.3f us per kernel-helper instruction (re-translated per kernel)"
      % (KERNELS, HELPER, writer, low, high, writer * 1e6 / (KERNELS * HELPER)))
# The whole OpenCL pipeline copies the helper once per kernel before the
# writer sees it; compare it with the writer alone on the same module.
pipe_t, writer_t, pipe_kb, writer_kb = paired(path, "opencl-pipeline",
                                              "function(px-writer-prepare),px-writer")
t_ratios = [a / max(b, 1e-9) for a, b in zip(pipe_t, writer_t)]
m_ratios = [a / max(b, 1) for a, b in zip(pipe_kb, writer_kb)]
print("shared helper through opencl-pipeline: %.3f s, peak %.0f MB; writer alone: %.3f s, "
      "peak %.0f MB (%.2fx time, p10-p90 %.2f-%.2f; %.2fx memory)"
      % (quantile(pipe_t, 0.5), quantile(pipe_kb, 0.5) / 1024, quantile(writer_t, 0.5),
         quantile(writer_kb, 0.5) / 1024, quantile(t_ratios, 0.5), quantile(t_ratios, 0.1),
         quantile(t_ratios, 0.9), quantile(m_ratios, 0.5)))
EOF

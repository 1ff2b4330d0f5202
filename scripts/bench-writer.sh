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
# one points at a quadratic map, list or walk). The same rows follow for
# GLSL fragment and compute shaders of those sizes, in the form the GLSL
# road hands the writer: interface variables, sampling calls, uniform and
# storage buffers, shared memory with barriers and image stores. A last line times a module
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


LAYOUT = ("e-p31:32:32:32-p32:32:32:32-p33:160:32:32:32-p:64:64:64:32-a:0:32-i1:8:8-i8:8:8-"
          "i16:16:16-i32:32:32-i64:64:64-f16:16:16-f32:32:32-f64:64:64-n8:16:32:64-v16:8:8-"
          "v24:8:8-v32:8:8-v48:16:16-v64:32:32-v96:32:32-v128:32:32-v192:64:64-v256:64:64")
PAIR_TYPES = [
    "%samplerImagePair_s2d = type <{ %sampler_s2d, %image_I2d }>",
    "%sampler_s2d = type { i32 }",
    "%image_I2d = type { i32 }",
    "%samplerImagePairLocal_s2d = type <{ %imageLocal_I2d, %samplerLocal_s2d, i32 }>",
    "%imageLocal_I2d = type <{ %image_I2d, i32 }>",
    "%samplerLocal_s2d = type <{ %sampler_s2d }>"]
PAIR = "%samplerImagePair_s2d addrspace(10)*"
LOCAL_PAIR = "%samplerImagePairLocal_s2d"
EMPTY_LOCAL = ("%samplerImagePairLocal_s2d <{ %imageLocal_I2d <{ %image_I2d undef, i32 0 }>, "
               "%samplerLocal_s2d undef, i32 undef }>")
SAMPLE = ("_Z63VEM::Sample.Offset._Z9l:texture25samplerImagePairLocal_s2dDv2_f"
          "25samplerImagePairLocal_s2dDv2_fjfDv2_fDv2_ffjf")
TEX_WRITE = "_Z17VEM::TexWrite_s2d25samplerImagePairLocal_s2dDv2_iDv4_fjj"


def sampler_pair(p, pair, key):
    """The sampler-image pair of the global pair as the road builds it
    before a sampling call or an image store: 8 instructions."""
    return [
        '  %%%s.s = call i32 @"VEM::LoadWithOffset"(%s @%s, i32 0)' % (p, PAIR, pair),
        "  %%%s.sv = insertvalue %%sampler_s2d undef, i32 %%%s.s, 0" % (p, p),
        '  %%%s.i = call i32 @"VEM::LoadWithOffset"(%s @%s, i32 4)' % (p, PAIR, pair),
        "  %%%s.iv = insertvalue %%image_I2d undef, i32 %%%s.i, 0" % (p, p),
        "  %%%s.p0 = insertvalue %s, %%sampler_s2d %%%s.sv, 1, 0" % (p, EMPTY_LOCAL, p),
        "  %%%s.p1 = insertvalue %s %%%s.p0, %%image_I2d %%%s.iv, 0, 0" % (p, LOCAL_PAIR, p, p),
        '  %%%s.x = call i32 @"VEM::GetSamplerIndex_%s"(%s @%s, i32 0, i32 %d)'
        % (p, pair.lstrip("_"), PAIR, pair, key),
        "  %%%s.p = insertvalue %s %%%s.p1, i32 %%%s.x, 2" % (p, LOCAL_PAIR, p, p)], 8


def fragment(target):
    """A fragment shader of about target IR instructions: per unit an input
    read, a sampling call through the sampler pair, a uniform-block read and
    arithmetic, the sum going to the colour output."""
    body, count, acc, u = [], 0, "zeroinitializer", 0
    while count < target:
        p = "u%d" % u
        body += ["  %%%s.uv = load <2 x float>, <2 x float> addrspace(14)* @_I9v1000000c, align 4" % p,
                 "  %%%s.c = fmul <2 x float> %%%s.uv, <float %d.0, float %d.0>" % (p, p, u % 7 + 1, u % 5 + 1)]
        pair, n = sampler_pair(p, "_I9v10000010", 268435472)
        body += pair
        body += ['  %%%s.t = call <4 x float> @"%s"(%s %%%s.p, <2 x float> %%%s.c, i32 0, float 0.0, '
                 "<2 x float> zeroinitializer, <2 x float> zeroinitializer, float 0.0, i32 0, float -0.0)"
                 % (p, SAMPLE, LOCAL_PAIR, p, p),
                 '  %%%s.k = call <4 x float> @"VEM::LoadWithOffset.3"(%%block addrspace(10)* '
                 "@_I9b10000012, i32 %d)" % (p, 16 * (u % 2)),
                 "  %%%s.m = fmul <4 x float> %%%s.t, %%%s.k" % (p, p, p),
                 "  %%%s.a = fadd <4 x float> %s, %%%s.m" % (p, acc, p)]
        acc = "%%%s.a" % p
        count += 6 + n
        u += 1
    body += ["  store <4 x float> %s, <4 x float> addrspace(15)* @_I9v1000000f, align 4" % acc,
             "  ret void"]
    count += 2
    lines = ['target datalayout = "%s"' % LAYOUT, 'target triple = "zyt64"', ""] + PAIR_TYPES + [
        "%block = type <{ <4 x float>, <4 x float> }>", "",
        "@_I9v1000000c = external addrspace(14) constant <2 x float>",
        "@_I9v1000000f = external addrspace(15) global <4 x float>",
        "@_I9v10000010 = external addrspace(10) constant %samplerImagePair_s2d",
        "@_I9b10000012 = external addrspace(10) constant %block", "",
        "define void @glsl_main() #0 {"] + body + ["}", "",
        'declare i32 @"VEM::LoadWithOffset"(%s, i32)' % PAIR,
        'declare <4 x float> @"VEM::LoadWithOffset.3"(%block addrspace(10)*, i32)',
        'declare i32 @"VEM::GetSamplerIndex_I9v10000010"(%s, i32, i32) #1' % PAIR,
        'declare <4 x float> @"%s"(%s, <2 x float>, i32, float, <2 x float>, <2 x float>, '
        "float, i32, float) #1" % (SAMPLE, LOCAL_PAIR),
        "", "attributes #0 = { noinline nounwind }", "attributes #1 = { nounwind readnone }", "",
        "!v1000000f = !{!0}", "!v1000000c = !{!6}", "!v10000010 = !{!9}",
        "!b10000012 = !{!13}", "!b10000012.0 = !{!18}", "!b10000012.1 = !{!18}",
        "!glsl.TextureOffsets = !{!19}", '!glsl.shader_type = !{!20}',
        "!ModRef.NoAddressSpaceCast = !{}", "!ModRef.NoFunctionRetruningPtr = !{}",
        "!glsl.language = !{!21}",
        '!0 = !{!"0", !"0", !1}', "!1 = !{!2, !3, !4, !5}", '!2 = !{!"7", !"0", !"1"}',
        '!3 = !{!"8", !"0", !"0"}', '!4 = !{!"38", !"0", !"1"}', '!5 = !{!"62", !"3", !"1"}',
        '!6 = !{!"0", !"0", !7}', "!7 = !{!8, !5}", '!8 = !{!"7", !"1", !"1"}',
        '!9 = !{!"0", !"0", !10}', "!10 = !{!11, !12, !22}", '!11 = !{!"9", !"1", !"1"}',
        '!12 = !{!"7", !"0", !"0"}', '!22 = !{!"62", !"1", !"1"}',
        '!13 = !{!"0", !"268435474", !14}', "!14 = !{!15, !16, !17, !23, !24}",
        '!15 = !{!"3", !"0", !"1"}', '!16 = !{!"6", !"0", !"1"}', '!17 = !{!"11", !"0", !"0"}',
        '!23 = !{!"9", !"0", !"1"}', '!24 = !{!"62", !"0", !"1"}',
        '!18 = !{!"0", !"268435474", !25}', "!25 = !{!15, !16, !17, !5}",
        "!19 = !{i32 0, i32 0}", '!20 = !{!"Fragment"}', '!21 = !{!"GLSL"}', ""]
    return "\n".join(lines), count


def compute(target):
    """A compute shader of about target IR instructions: per unit a storage
    buffer read into shared memory, a barrier, a neighbour's value read
    back, a storage buffer write and an image store through the sampler
    pair."""
    SSBO = "<{ [1 x { float }] }>"
    SHARED = "[64 x { float }]"
    body = ["  %lid = call i32 @llvm.zyt.ugetlocalid(i32 0)",
            "  %gid = call i32 @llvm.zyt.ugetgroupid(i32 0)",
            "  %base = mul i32 64, %gid",
            "  %id = add i32 %base, %lid",
            "  %%mine = getelementptr %s, %s addrspace(3)* @_I9v10000012, i32 0, i32 %%lid, i32 0"
            % (SHARED, SHARED)]
    count, acc, u = 5, "0.0", 0
    while count < target:
        p = "u%d" % u
        body += ["  %%%s.n = add i32 %%id, %d" % (p, u),
                 "  %%%s.g = getelementptr %s, %s addrspace(1)* @_I9b1000000b, i32 0, i32 0, i32 %%%s.n, i32 0"
                 % (p, SSBO, SSBO, p),
                 "  %%%s.v = load float, float addrspace(1)* %%%s.g, align 4" % (p, p),
                 "  store float %%%s.v, float addrspace(3)* %%mine, align 4" % p,
                 "  call void @barrier(i32 0)",
                 "  %%%s.o = xor i32 %%lid, %d" % (p, u % 63 + 1),
                 "  %%%s.sp = getelementptr %s, %s addrspace(3)* @_I9v10000012, i32 0, i32 %%%s.o, i32 0"
                 % (p, SHARED, SHARED, p),
                 "  %%%s.w = load float, float addrspace(3)* %%%s.sp, align 4" % (p, p),
                 "  %%%s.a = fadd float %s, %%%s.w" % (p, acc, p),
                 "  %%%s.r = getelementptr %s, %s addrspace(1)* @_I9b1000000e, i32 0, i32 0, i32 %%%s.n, i32 0"
                 % (p, SSBO, SSBO, p),
                 "  store float %%%s.a, float addrspace(1)* %%%s.r, align 4" % (p, p)]
        pair, n = sampler_pair(p, "_I9v10000011", 268435473)
        body += pair
        body += ["  %%%s.xy = insertelement <2 x i32> <i32 0, i32 %d>, i32 %%%s.n, i64 0" % (p, u % 16, p),
                 "  %%%s.e = insertelement <4 x float> zeroinitializer, float %%%s.a, i64 0" % (p, p),
                 '  call void @"%s"(%s %%%s.p, <2 x i32> %%%s.xy, <4 x float> %%%s.e, i32 0, i32 1)'
                 % (TEX_WRITE, LOCAL_PAIR, p, p, p)]
        acc = "%%%s.a" % p
        count += 14 + n
        u += 1
    body += ["  ret void"]
    count += 1
    lines = ['target datalayout = "%s"' % LAYOUT, 'target triple = "zyt64"', ""] + PAIR_TYPES + [
        "",
        "@_I9b1000000b = external addrspace(1) global %s" % SSBO,
        "@_I9b1000000e = external addrspace(1) global %s" % SSBO,
        "@_I9v10000012 = external addrspace(3) global %s" % SHARED,
        "@_I9v10000011 = external addrspace(10) constant %samplerImagePair_s2d", "",
        "define void @glsl_main() #0 {"] + body + ["}", "",
        "declare void @barrier(i32) #2",
        "declare i32 @llvm.zyt.ugetlocalid(i32) #1",
        "declare i32 @llvm.zyt.ugetgroupid(i32) #1",
        'declare i32 @"VEM::LoadWithOffset"(%s, i32)' % PAIR,
        'declare i32 @"VEM::GetSamplerIndex_I9v10000011"(%s, i32, i32) #1' % PAIR,
        'declare void @"%s"(%s, <2 x i32>, <4 x float>, i32, i32) #3' % (TEX_WRITE, LOCAL_PAIR),
        "", "attributes #0 = { noinline nounwind }", "attributes #1 = { nounwind readnone }",
        "attributes #2 = { noduplicate nounwind }", "attributes #3 = { nounwind }", "",
        "!b1000000b = !{!0}", "!b1000000b.0 = !{!7}", "!b1000000b.0.X.0 = !{!7}",
        "!b1000000e = !{!10}", "!b1000000e.0 = !{!13}", "!b1000000e.0.X.0 = !{!13}",
        "!v10000012 = !{!14}", "!v10000012.X.0 = !{!14}", "!v10000011 = !{!15}",
        "!glsl.TextureOffsets = !{!24}", "!glsl.shader_type = !{!25}",
        "!ModRef.NoAddressSpaceCast = !{}", "!ModRef.NoFunctionRetruningPtr = !{}",
        "!glsl.language = !{!26}", "!GLSL.API.work_group_size = !{!27}",
        '!0 = !{!"0", !"268435467", !1}', "!1 = !{!2, !3, !4, !5, !6}",
        '!2 = !{!"4", !"0", !"1"}', '!3 = !{!"6", !"0", !"1"}', '!4 = !{!"11", !"0", !"0"}',
        '!5 = !{!"9", !"0", !"1"}', '!6 = !{!"62", !"0", !"1"}',
        '!7 = !{!"0", !"268435467", !8}', "!8 = !{!2, !3, !4, !9}", '!9 = !{!"62", !"3", !"1"}',
        '!10 = !{!"0", !"268435470", !11}', "!11 = !{!2, !3, !4, !12, !6}",
        '!12 = !{!"9", !"1", !"1"}', '!13 = !{!"0", !"268435470", !8}',
        '!14 = !{!"0", !"0", null}', '!15 = !{!"0", !"0", !16}', "!16 = !{!17, !18, !19, !9}",
        '!17 = !{!"36", !"2", !"1"}', '!18 = !{!"9", !"2", !"1"}', '!19 = !{!"7", !"0", !"0"}',
        "!24 = !{i32 0, i32 0}", '!25 = !{!"GLCompute"}', '!26 = !{!"GLSL"}',
        '!27 = !{!"64", !"1", !"1"}', ""]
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


def scaling_rows(title, make):
    """Times the writer on make(size) for every size and prints the rows
    and the ratios of the time per 1k instructions."""
    rows = []
    for size in sizes:
        text, count = make(size)
        path = "%s/%s-%d.ll" % (work, title, size)
        with open(path, "w") as f:
            f.write(text)
        writer, low, high, base, full = writer_time(path)
        rows.append((size, count, base, full, writer, writer * 1000.0 / count, low, high))

    print("%s:" % title)
    print("%8s %8s %10s %10s %10s %15s %12s" % ("size", "IR insts", "prepare s", "+writer s",
                                                "writer s", "p10-p90", "ms/1k insts"))
    for size, count, base, full, writer, per, low, high in rows:
        print("%8d %8d %10.3f %10.3f %10.3f %7.3f-%-7.3f %12.3f"
              % (size, count, base, full, writer, low, high, per * 1000))
    if len(rows) >= 2 and rows[0][5] > 0:
        ratios = ["%d/%d %.2f" % (r[0], rows[0][0], r[5] / rows[0][5]) for r in rows[1:]]
        print("ratios of the writer's time per 1k instructions: " + ", ".join(ratios) +
              " (goal: at most 1.5)")


scaling_rows("kernel", generate)
scaling_rows("fragment", fragment)
scaling_rows("compute", compute)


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

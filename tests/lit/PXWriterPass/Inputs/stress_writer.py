#!/usr/bin/env python3
"""Random functions from llvm-stress, made OpenCL kernels of zyt64 modules,
through pxopt's OpenCL pipeline (optimised and not) into the writer. Every
run must end as writer_outcome.py accepts: a sound listing, or a refusal
with a message; a crash, a hang, a broken module or a silent refusal fails.

usage: stress_writer.py [--size N] pxopt seed...
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUTCOME = os.path.join(HERE, "writer_outcome.py")


def kernel_module(seed, size):
    ir = subprocess.run(["llvm-stress-14", "--seed=%d" % seed, "--size=%d" % size],
                        stdout=subprocess.PIPE, check=True, text=True).stdout
    lines = ['target triple = "zyt64"']
    for line in ir.splitlines():
        if line.startswith("define void @"):
            line = "define spir_kernel void @" + line[len("define void @"):]
        lines.append(line)
    lines += ["!opencl.ocl.version = !{!90000}", "!90000 = !{i32 2, i32 0}", ""]
    return "\n".join(lines)


def main(argv):
    size = 60
    if argv[:1] == ["--size"]:
        size = int(argv[1])
        argv = argv[2:]
    pxopt, seeds = argv[0], [int(s) for s in argv[1:]]
    failed = 0
    for seed in seeds:
        module = kernel_module(seed, size).encode()
        for extra in ([], ["-disable-optimisations"]):
            run = subprocess.run([sys.executable, OUTCOME, pxopt, "-passes=opencl-pipeline"] + extra,
                                 input=module, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            text = run.stdout.decode("utf-8", "replace").strip()
            label = "seed %d%s" % (seed, " " + " ".join(extra) if extra else "")
            if run.returncode != 0:
                failed += 1
                print("FAILED %s:\n%s" % (label, text))
            else:
                first = text.splitlines()[0] if text else ""
                print("%s: %s" % (label, first))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

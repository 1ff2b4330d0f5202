"""Checks pxc's model dump of SPIR-V modules against spirv-dis.

usage: compare-with-dis.py PXC GRAMMAR.json WORK-DIR ORACLE-DIR OWN-DIR

Compiles with glslangValidator -V the oracle shaders (-R --aml --amb;
those glslang refuses for Vulkan, the ES 100 and 300 ones, are left out)
and the reader's own shaders (with and without -g) into WORK-DIR.

For every module, the instructions of the function bodies that the model
keeps as instructions must agree with spirv-dis: per opcode, how many there
are with a result id and how many without. Prints one line per module and
exits non-zero on the first that differs.
"""
import collections
import glob
import json
import os
import re
import subprocess
import sys

# Body opcodes the model keeps as objects of their own, or as state.
NOT_INSTRUCTIONS = {"OpFunction", "OpFunctionParameter", "OpLabel", "OpFunctionEnd", "OpLine",
                    "OpNoLine", "OpVariable"}


def dis_counts(path, opcodes):
    text = subprocess.run(["spirv-dis", "--raw-id", "--no-color", path], check=True,
                          capture_output=True, text=True).stdout
    counts = collections.Counter()
    in_function = False
    for line in text.splitlines():
        match = re.match(r"\s*(?:(%\d+) = )?(Op\w+)", line)
        if not match:
            continue
        name = match.group(2)
        if name == "OpFunction":
            in_function = True
        elif name == "OpFunctionEnd":
            in_function = False
        elif in_function and name not in NOT_INSTRUCTIONS:
            counts[(opcodes[name], match.group(1) is not None)] += 1
    return counts


def dump_counts(pxc, path):
    result = subprocess.run([pxc, "--vulkan", "--dump-spirv-model", path], capture_output=True,
                            text=True)
    if result.returncode != 0:
        sys.exit("%s: pxc failed: %s" % (path, result.stderr))
    counts = collections.Counter()
    for line in result.stdout.splitlines():
        match = re.match(r'Instruction (%\d+ )?"[^"]*"(?: : %\d+)? op (\d+)', line)
        if match:
            counts[(int(match.group(2)), match.group(1) is not None)] += 1
    return counts


def compile_all(work, oracle, own):
    modules = []
    def glslang(source, out, flags, required):
        done = subprocess.run(["glslangValidator", "-V"] + flags + [source, "-o", out],
                              capture_output=True, text=True)
        if done.returncode == 0:
            modules.append(out)
        elif required:
            sys.exit("glslangValidator refuses %s:\n%s" % (source, done.stdout))
    for source in sorted(glob.glob(os.path.join(oracle, "*"))):
        out = os.path.join(work, os.path.basename(source) + ".spv")
        glslang(source, out, ["-R", "--aml", "--amb"], False)
    for source in sorted(glob.glob(os.path.join(own, "*.*"))):
        out = os.path.join(work, "own-" + os.path.basename(source))
        glslang(source, out + ".spv", ["--target-env", "spirv1.4"], True)
        glslang(source, out + ".g.spv", ["-g", "--target-env", "spirv1.4"], True)
    return modules


def main():
    pxc, grammar, work, oracle, own = sys.argv[1:6]
    with open(grammar) as f:
        opcodes = {i["opname"]: i["opcode"] for i in json.load(f)["instructions"]}
    os.makedirs(work, exist_ok=True)
    for path in compile_all(work, oracle, own):
        ours, theirs = dump_counts(pxc, path), dis_counts(path, opcodes)
        if ours != theirs:
            keys = sorted(set(ours) | set(theirs))
            diff = ["op %d %s: model %d, spirv-dis %d" % (k[0], "result" if k[1] else "none",
                                                         ours[k], theirs[k])
                    for k in keys if ours[k] != theirs[k]]
            sys.exit("%s differs:\n  %s" % (path, "\n  ".join(diff)))
        print("%s: %d instructions agree" % (path.rsplit("/", 1)[-1], sum(ours.values())))


main()

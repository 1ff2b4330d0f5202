#!/usr/bin/env python3
"""Runs the layer check over a small fixture tree with known faults."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# A tie inside what was once one layer: the built-ins reaching into the
# writer above them. The fixture tree has it; a copy without it must pass.
UPWARD_FILE = "compiler/builtins/core/Registers.h"
UPWARD_INCLUDE = '#include "pxwriter/Operand.h"'
UPWARD_PROBLEM = (f"{UPWARD_FILE}:3: builtins includes 'pxwriter/Operand.h' of layer writer, "
                  "which is not below it")

EXPECTED = [
    UPWARD_PROBLEM,
    "compiler/glsl/frontend/Front.cpp:3: glsl-frontend includes LLVM or clang header "
    "'llvm/ADT/StringRef.h'",
    "compiler/glsl/frontend/Front.cpp:4: glsl-frontend includes 'target/Analysis/High.h' of "
    "layer target, which is not below it",
    "compiler/llvmcompat/Low.h:4: llvmcompat includes 'target/Analysis/High.h' of layer "
    "target, which is not below it",
]

STRAY_PREFIX = "compiler/unsorted/Stray.h:1: file belongs to no layer"


def check_fixture(root, expected):
    """The problems of the tree at root, less the stray file, against expected."""
    problems = check_layers.check(root)
    stray = [p for p in problems if p.startswith(STRAY_PREFIX)]
    rest = [p for p in problems if p not in stray]
    status = 0
    if rest != expected:
        print(f"{root}: expected:\n  " + "\n  ".join(expected) + "\ngot:\n  " + "\n  ".join(rest))
        status = 1
    if len(stray) != 1:
        print(f"{root}: the file outside every layer was not reported")
        status = 1
    return status


def without_upward_include(fixture, scratch):
    """A copy of the fixture with the built-ins' upward include taken out."""
    copy = os.path.join(scratch, "fixture")
    shutil.copytree(fixture, copy)
    path = os.path.join(copy, UPWARD_FILE)
    with open(path, encoding="utf-8") as f:
        lines = [line for line in f if line.strip() != UPWARD_INCLUDE]
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(lines)
    return copy


fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")
status = check_fixture(fixture, EXPECTED)
with tempfile.TemporaryDirectory() as scratch:
    status |= check_fixture(without_upward_include(fixture, scratch),
                            [p for p in EXPECTED if p != UPWARD_PROBLEM])
sys.exit(status)

#!/usr/bin/env python3
"""Runs the layer check over a small fixture tree with known faults."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

EXPECTED = [
    "compiler/glsl/frontend/Front.cpp:3: glsl-frontend includes LLVM or clang header "
    "'llvm/ADT/StringRef.h'",
    "compiler/glsl/frontend/Front.cpp:4: glsl-frontend includes 'target/Analysis/High.h' of "
    "layer target, which is not below it",
    "compiler/llvmcompat/Low.h:4: llvmcompat includes 'target/Analysis/High.h' of layer "
    "target, which is not below it",
]

fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")
problems = check_layers.check(fixture)
stray = [p for p in problems if p.startswith("compiler/unsorted/Stray.h:1: file belongs to no layer")]
rest = [p for p in problems if p not in stray]
status = 0
if rest != EXPECTED:
    print("expected:\n  " + "\n  ".join(EXPECTED) + "\ngot:\n  " + "\n  ".join(rest))
    status = 1
if len(stray) != 1:
    print("the file outside every layer was not reported")
    status = 1
sys.exit(status)

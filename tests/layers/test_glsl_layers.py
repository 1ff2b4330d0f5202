#!/usr/bin/env python3
"""Runs the layer check over a fixture of the GLSL front end's floors: an
include up a floor fails, the parser's actions may call the checks."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

EXPECTED = [
    "compiler/glsl/frontend/lex/Lexer.cpp:3: glsl-lex includes 'glsl/frontend/sema/Checks.h' of "
    "layer glsl-sema, which is not below it",
    "compiler/glsl/frontend/parse/Tree.cpp:3: glsl-parse includes 'glsl/frontend/sema/Checks.h' "
    "of layer glsl-sema, which is not below it",
]

fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture_glsl")
problems = check_layers.check(fixture)
if problems != EXPECTED:
    print("expected:\n  " + "\n  ".join(EXPECTED) + "\ngot:\n  " + "\n  ".join(problems))
    sys.exit(1)

#!/usr/bin/env python3
"""Compares glslpp's constant folding with the constants `glslangValidator -i`
prints.

Each row of FOLDS is a constant expression of a type. glslangValidator
compiles `const T c = EXPR;` on its own and prints the folded components of
`c`; glslpp then compiles all rows in one shader, each component checked by
a static assertion `int t[(c[i] in range) ? 1 : -1];`, so a component that
folds to another value (or does not fold) is an error on its own line.

glslangValidator folds in double precision and prints six decimals (or
thirteen in exponent form); we fold in single precision. A float component
agrees when it lies within half a unit of the last printed digit or one
single-precision unit in the last place of the printed value, whichever
is wider. Integers and bools must be equal.

Rows glslangValidator does not fold are skipped (it has no value to
compare). The rows that must differ are listed in KNOWN_DIFFERENCES with
their reason; an entry that no longer differs fails as well.

Exit status: 0 all rows agree, 1 a difference, 77 glslangValidator is not
installed (ctest reports the test as skipped).
"""

import argparse
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
VERSION = "#version 430\n"
# Declared before the rows on both sides (one line, so that the line
# numbers of the assertions stay simple).
PRELUDE = "struct S { float a; int b; bool c; vec2 v; };\n"

# (type, expression)
FOLDS = [
    # Integer operators: wrap-around, remainders with the dividend's sign.
    ("int", "7 % -1"),
    ("int", "-7 % 2"),
    ("int", "-7 / 2"),
    ("int", "2147483647 + 1"),
    ("int", "(-2147483647 - 1) * -1"),
    ("int", "(-2147483647 - 1) / -1"),
    ("int", "(-2147483647 - 1) % -1"),
    ("int", "-8 >> 1"),
    ("int", "1 << 31"),
    ("int", "6 ^ 3 | 8 & 12"),
    ("int", "~5"),
    ("uint", "0xfffffffeu / 2u"),
    ("uint", "0u - 1u"),
    ("uint", "0x80000000u >> 33"),
    ("uint", "1u << 33"),
    ("int", "1 << 2u"),
    ("int", "-8 >> 1u"),
    ("uint", "0x80000000u >> 4"),
    ("ivec2", "ivec2(1, 2) << 3u"),
    ("ivec2", "ivec2(-16, 16) >> 2u"),
    ("uvec2", "uvec2(0x80000000u, 16u) >> 4"),
    ("int", "5 / 0"),
    ("int", "5 % 0"),
    ("ivec3", "2 * ivec3(1, 2, 3)"),
    ("ivec3", "10 - ivec3(1, 2, 3)"),
    ("ivec2", "ivec2(8, 6) / 2"),
    # Floats, comparisons, logic.
    ("float", "1.5 * 2.25 - 0.125"),
    ("float", "1.0 / 3.0"),
    ("float", "-(1.5)"),
    ("bool", "1.0 < 2.0"),
    ("bool", "-0.0 == 0.0"),
    ("bool", "vec2(1.0, 2.0) == vec2(1.0, 2.0)"),
    ("bool", "vec2(1.0, 2.0) != vec2(1.0, 3.0)"),
    ("bool", "true ^^ false"),
    ("bool", "!(1 > 2) && 3 >= 3"),
    ("int", "true ? 1 : 2"),
    ("float", "false ? 1.0 : 2.0"),
    # Implicit conversions of one operand.
    ("uint", "2u + 1"),
    ("float", "1 + 2.5"),
    ("vec2", "vec2(1.0, 2.0) * 2"),
    ("mat2", "mat2(1.0) * 3"),
    ("double", "double(1) / 3.0"),
    ("dvec2", "dvec2(1.5, 2.5) * 2.0"),
    ("bool", "float[2](1.0, 2.0) == float[2](1.0, 2.0)"),
    ("bool", "ivec3(1, 2, 3) != ivec3(1, 2, 4)"),
    ("ivec2", "-ivec2(1, -2)"),
    ("ivec2", "~ivec2(0, -1)"),
    ("uvec2", "uvec2(7u, 9u) % uvec2(4u, 5u)"),
    ("vec3", "vec3(1.0, 2.0, 3.0) / vec3(2.0, 4.0, 8.0)"),
    # Matrices and vectors, column-major.
    ("vec2", "mat2(1.0, 2.0, 3.0, 4.0) * vec2(1.0, 1.0)"),
    ("vec2", "vec2(1.0, 1.0) * mat2(1.0, 2.0, 3.0, 4.0)"),
    ("mat2", "mat2(1.0, 2.0, 3.0, 4.0) * mat2(1.0, 2.0, 3.0, 4.0)"),
    ("vec3", "vec3(1.0, 2.0, 3.0) * mat3(2.0)"),
    ("mat2", "2.0 * mat2(1.0, 2.0, 3.0, 4.0)"),
    ("vec2", "mat3x2(1.0, 2.0, 3.0, 4.0, 5.0, 6.0) * vec3(1.0, 0.5, 0.25)"),
    ("vec3", "vec2(1.0, 2.0) * mat3x2(1.0, 2.0, 3.0, 4.0, 5.0, 6.0)"),
    # Indexes and fields of constants.
    ("vec2", "mat2(1.0, 2.0, 3.0, 4.0)[1]"),
    ("float", "vec3(1.0, 2.0, 3.0).z"),
    ("vec2", "vec4(1.0, 2.0, 3.0, 4.0).wy"),
    ("float", "float[3](1.0, 2.0, 3.0)[1]"),
    ("int", "float[3](1.0, 2.0, 3.0).length()"),
    # Structures: equality member by member, fields of constants.
    ("bool", "S(0.0, 1, true, vec2(1.0)) == S(-0.0, 1, true, vec2(1.0))"),
    ("bool", "S(1.0, 1, true, vec2(1.0)) != S(1.0, 2, true, vec2(1.0))"),
    ("bool", "S(1.0, 1, true, vec2(1.0)) == S(1.0, 1, false, vec2(1.0))"),
    ("float", "S(2.5, 1, true, vec2(3.0, 4.0)).v.y"),
    ("int", "S(2.5, -7, true, vec2(3.0, 4.0)).b"),
    # Constructors: conversions and shapes.
    ("mat2", "mat2(2.0)"),
    ("mat3", "mat3(mat2(1.0, 2.0, 3.0, 4.0))"),
    ("mat2", "mat2(mat3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0))"),
    ("mat3x2", "mat3x2(mat2(5.0))"),
    ("vec2", "vec2(true, 0)"),
    ("ivec2", "ivec2(vec2(1.9, -1.9))"),
    ("uvec2", "uvec2(vec2(0.5, 1.5))"),
    ("bool", "bool(5) == true"),
    ("bvec2", "bvec2(0.0, -2.5)"),
    ("float", "float(3u)"),
    ("int", "int(-3.99)"),
    ("uint", "uint(-1)"),
    ("vec4", "vec4(vec2(1.0, 2.0), 3.0, 4.0)"),
    ("vec3", "vec3(vec4(1.0, 2.0, 3.0, 4.0))"),
    ("vec4", "vec4(1.5)"),
    ("dvec2", "dvec2(true)"),
    ("double", "double(0.1)"),
    # Built-in calls.
    ("float", "radians(180.0)"),
    ("float", "degrees(1.0)"),
    ("float", "sin(1.0)"),
    ("float", "cos(2.0)"),
    ("float", "tan(0.5)"),
    ("float", "asin(0.5)"),
    ("float", "acos(-0.25)"),
    ("float", "atan(1.0, -2.0)"),
    ("float", "atan(3.0)"),
    ("float", "sinh(1.5)"),
    ("float", "cosh(1.5)"),
    ("float", "tanh(0.75)"),
    ("float", "asinh(2.0)"),
    ("float", "acosh(2.0)"),
    ("float", "atanh(0.5)"),
    ("float", "pow(2.0, 0.5)"),
    ("float", "exp(1.0)"),
    ("float", "log(10.0)"),
    ("float", "exp2(3.5)"),
    ("float", "log2(10.0)"),
    ("float", "sqrt(2.0)"),
    ("float", "inversesqrt(3.0)"),
    ("vec3", "abs(vec3(-1.5, 0.0, 2.0))"),
    ("ivec2", "abs(ivec2(-3, 4))"),
    ("vec3", "sign(vec3(-3.0, 0.0, 2.0))"),
    ("ivec3", "sign(ivec3(-3, 0, 2))"),
    ("vec2", "floor(vec2(-1.5, 1.5))"),
    ("vec2", "ceil(vec2(-1.5, 1.5))"),
    ("vec2", "trunc(vec2(-1.9, 1.9))"),
    ("vec3", "round(vec3(0.49999997, 2.5, -2.5))"),
    ("vec3", "roundEven(vec3(2.5, 3.5, -2.5))"),
    ("float", "fract(-1.25)"),
    ("vec2", "mod(vec2(7.5, -7.5), 2.0)"),
    ("vec2", "min(vec2(1.0, 5.0), 3.0)"),
    ("ivec2", "max(ivec2(-3, 5), 0)"),
    ("uint", "min(0xffffffffu, 1u)"),
    ("vec3", "clamp(vec3(-1.0, 0.5, 2.0), 0.0, 1.0)"),
    ("vec2", "mix(vec2(0.0, 10.0), vec2(1.0, 20.0), 0.25)"),
    ("vec2", "step(0.5, vec2(0.2, 0.7))"),
    ("float", "smoothstep(0.0, 2.0, 0.5)"),
    ("float", "length(vec2(3.0, 4.0))"),
    ("float", "distance(vec3(1.0, 2.0, 3.0), vec3(4.0, 6.0, 3.0))"),
    ("float", "dot(vec3(1.0, 2.0, 3.0), vec3(4.0, 5.0, 6.0))"),
    ("vec3", "cross(vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0))"),
    ("vec3", "normalize(vec3(1.0, 2.0, 2.0))"),
    ("vec2", "faceforward(vec2(1.0, 2.0), vec2(0.0, -1.0), vec2(0.0, 1.0))"),
    ("vec2", "reflect(vec2(1.0, -1.0), vec2(0.0, 1.0))"),
    ("vec2", "refract(vec2(0.6, -0.8), vec2(0.0, 1.0), 0.9)"),
    ("vec2", "refract(vec2(1.0, -0.1), vec2(0.0, 1.0), 1.5)"),
    ("mat2", "matrixCompMult(mat2(1.0, 2.0, 3.0, 4.0), mat2(1.0, 2.0, 3.0, 4.0))"),
    ("mat3x2", "transpose(mat2x3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0))"),
    ("mat2x3", "outerProduct(vec3(1.0, 2.0, 3.0), vec2(4.0, 5.0))"),
    ("float", "determinant(mat2(1.0, 2.0, 3.0, 4.0))"),
    ("float", "determinant(mat3(2.0, 0.0, 0.0, 0.0, 3.0, 0.0, 1.0, 0.0, 4.0))"),
    ("float", "determinant(mat4(1.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 3.0, 0.0,"
              " 5.0, 0.0, 0.0, 4.0))"),
    ("mat2", "inverse(mat2(1.0, 2.0, 3.0, 4.0))"),
    ("mat3", "inverse(mat3(2.0, 0.0, 0.0, 0.0, 4.0, 0.0, 0.0, 0.0, 8.0))"),
    ("mat4", "inverse(mat4(1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0,"
             " 5.0, 0.0, 0.0, 1.0))"),
    ("bvec2", "lessThan(vec2(1.0, 2.0), vec2(2.0, 2.0))"),
    ("bvec2", "greaterThanEqual(ivec2(1, 2), ivec2(2, 2))"),
    ("bvec2", "equal(uvec2(1u, 2u), uvec2(1u, 3u))"),
    ("bool", "any(bvec2(false, true))"),
    ("bool", "all(bvec2(false, true))"),
    ("bvec2", "not(bvec2(false, true))"),
    ("uint", "packSnorm2x16(vec2(-1.0, 1.0))"),
    ("uint", "packUnorm2x16(vec2(0.0, 2.0))"),
    ("uint", "packUnorm4x8(vec4(1.0, 0.0, 0.5, -1.0))"),
    ("uint", "packSnorm4x8(vec4(1.0, -1.0, 0.5, -0.5))"),
    ("uint", "packHalf2x16(vec2(1.0, -2.0))"),
    ("vec2", "unpackSnorm2x16(0x80008001u)"),
    ("vec2", "unpackUnorm2x16(0xffff0000u)"),
    ("vec4", "unpackUnorm4x8(0x008000ffu)"),
    ("vec2", "unpackHalf2x16(0xc0003c00u)"),
    ("int", "floatBitsToInt(-2.0)"),
    ("uint", "floatBitsToUint(1.0)"),
    ("float", "intBitsToFloat(0x40490fdb)"),
    ("uint", "bitfieldExtract(0xabcd1234u, 8, 8)"),
    ("int", "bitfieldExtract(0x0000f000, 12, 4)"),
    ("uint", "bitfieldInsert(0xffffffffu, 0u, 4, 8)"),
    ("uint", "bitfieldReverse(1u)"),
    ("int", "bitCount(-1)"),
    ("int", "findLSB(8u)"),
    ("int", "findLSB(0u)"),
    ("int", "findMSB(-1)"),
    ("int", "findMSB(0x80000000u)"),
]

# Rows whose value must differ from glslangValidator's, with the reason.
KNOWN_DIFFERENCES = {
    # An integer division or remainder by zero has no value the language
    # fixes; we fold it to 0 and warn once per component.
    "5 / 0": "an integer divided by zero folds to 0",
    "5 % 0": "an integer remainder by zero folds to 0",
    # The direction of a half is left to the implementation: we round
    # halves away from zero on both sides, glslangValidator rounds -2.5 up.
    "round(vec3(0.49999997, 2.5, -2.5))": "halves round away from zero",
}

# The GLSL type name -> (component count, kind) of its folded value.
SCALARS = {"float": "f", "double": "f", "int": "i", "uint": "u", "bool": "b"}
PREFIXES = {"": "float", "d": "double", "i": "int", "u": "uint", "b": "bool"}


def shape(type_name):
    """The component count and base type of a scalar, vector or matrix."""
    if type_name in SCALARS:
        return 1, type_name, None
    match = re.fullmatch(r"([diub]?)vec([234])", type_name)
    if match:
        return int(match.group(2)), PREFIXES[match.group(1)], None
    match = re.fullmatch(r"(d?)mat([234])(?:x([234]))?", type_name)
    if match:
        columns = int(match.group(2))
        rows = int(match.group(3) or columns)
        return columns * rows, PREFIXES[match.group(1)], rows
    raise ValueError(type_name)


def glslang_value(glslang, type_name, expression, workdir, index):
    """The printed components of the folded constant, or None."""
    path = os.path.join(workdir, "row%d.frag" % index)
    with open(path, "w") as out:
        out.write(VERSION + PRELUDE + "const %s c = %s;\nvoid main() { }\n" % (type_name, expression))
    run = subprocess.run([glslang, "-i", path], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    lines = run.stdout.splitlines()
    for at, line in enumerate(lines):
        if re.search(r"'c' \( const ", line):
            count = shape(type_name)[0]
            values = []
            for value_line in lines[at + 1:at + 1 + count]:
                values.append(value_line.split(None, 1)[1].split(" (")[0].strip())
            return values if len(values) == count else None
    return None


def float_range(printed):
    """The interval a single-precision fold of the printed value may take."""
    value = float(printed)
    mantissa = printed.split("e")[0]
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    exponent = int(printed.split("e")[1]) if "e" in printed else 0
    digit = 0.5 * 10.0 ** (exponent - decimals)
    ulp = math.ulp(abs(value)) * 2.0 ** 29 if value else 0.0  # a float's unit
    slack = max(digit, ulp) * 1.01
    return value - slack, value + slack


def literal(value, base):
    text = repr(float(value))
    if "e" not in text and "." not in text:
        text += ".0"
    return text + ("LF" if base == "double" else "")


def assertions(type_name, printed, name):
    """One static-assertion condition per component."""
    count, base, rows = shape(type_name)
    conditions = []
    for k, value in enumerate(printed):
        component = name
        if rows:
            component += "[%d][%d]" % (k // rows, k % rows)
        elif count > 1:
            component += "[%d]" % k
        if base in ("float", "double"):
            low, high = float_range(value)
            conditions.append("%s >= %s && %s <= %s" % (component, literal(low, base), component,
                                                        literal(high, base)))
        elif base == "bool":
            conditions.append("%s == %s" % (component, value))
        elif base == "uint":
            conditions.append("%s == %du" % (component, int(value)))
        else:
            conditions.append("%s == %d" % (component, int(value)))
    return conditions


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--glslpp", required=True)
    parser.add_argument("--glslang", default="glslangValidator")
    args = parser.parse_args()
    if not shutil.which(args.glslang):
        print("glslangValidator is not installed")
        return SKIP
    failures = []
    with tempfile.TemporaryDirectory() as workdir:
        with concurrent.futures.ThreadPoolExecutor() as pool:
            printed = list(pool.map(
                lambda row: glslang_value(args.glslang, row[1][0], row[1][1], workdir, row[0]),
                enumerate(FOLDS)))
        source = [VERSION, PRELUDE]
        owner = {}  # line -> expression
        compared = 0
        for index, ((type_name, expression), values) in enumerate(zip(FOLDS, printed)):
            if values is None:
                continue
            compared += 1
            name = "c%d" % index
            source.append("const %s %s = %s;\n" % (type_name, name, expression))
            for k, condition in enumerate(assertions(type_name, values, name)):
                owner[len(source) + 1] = (expression, k, values[k])
                source.append("int t%d_%d[(%s) ? 1 : -1];\n" % (index, k, condition))
        source.append("void main() { }\n")
        path = os.path.join(workdir, "folds.frag")
        with open(path, "w") as out:
            out.write("".join(source))
        run = subprocess.run([args.glslpp, path], capture_output=True, text=True)
    differing = {}
    # A crash or a sanitizer report is a failure of its own.
    if run.returncode not in (0, 2) or run.stderr.strip():
        failures.append("glslpp exited with %d: %s" % (run.returncode, run.stderr.strip()[:2000]))
    for line in run.stdout.splitlines():
        match = re.match(r"ERROR: 0:(\d+): (.*)", line)
        if not match:
            continue
        number = int(match.group(1))
        if number in owner:
            expression, k, value = owner[number]
            differing.setdefault(expression, []).append("component %d is not %s" % (k, value))
        else:
            failures.append("line %d: %s" % (number, match.group(2)))
    for expression, problems in differing.items():
        if expression not in KNOWN_DIFFERENCES:
            failures.append("%s: %s" % (expression, "; ".join(problems)))
    for expression in KNOWN_DIFFERENCES:
        if expression not in differing:
            failures.append("%s: listed as different but agrees (or is not folded)" %
                            expression)
    skipped = [expression for (_, expression), values in zip(FOLDS, printed) if values is None]
    for failure in failures:
        print(failure)
    if skipped:
        print("not folded by glslangValidator: " + ", ".join(skipped))
    print("%d rows compared, %d differences" % (compared, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

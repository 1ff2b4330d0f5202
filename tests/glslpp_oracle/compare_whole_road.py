#!/usr/bin/env python3
"""Compares the whole GLSL road with glslangValidator's reflection.

Every realistic shader is compiled by pxc as the graphics driver compiles
it (the compile entry, the back end behind it; --interface-table) and by
`glslangValidator -l -q`. They must agree on acceptance, except for the
shaders that compare_compile.py lists for the front end (the front end is
the one glslpp runs) and the few listed here. A shader our front end
accepts and a later stage refuses is a fault unless it is listed here with
the documented limit the log names.

Where both accept, every name glslangValidator reflects (uniforms, uniform
and buffer blocks, buffer variables, pipeline inputs and outputs; it lists
only the active ones) must be the name of one of our interface entries,
spelled the same, with the same array size: its size N > 1 is our entry's
outermost size, its size 0 (a runtime-sized array) our unsized -1. A
uniform or buffer block's byte size is four times its entry's stride, and
a block member's byte offset four times its entry's register.

Exit status: 0 all shaders agree, 1 a difference, 77 glslangValidator is
not installed (ctest reports the test as skipped).
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_compile  # noqa: E402  (the front end's known differences)

SKIP = 77

# Shaders whose whole-road verdict or reflection differs beyond the front
# end's known differences, with the reason.
KNOWN_DIFFERENCES = {
    # glslangValidator reflects the members of a runtime-sized array of
    # structures twice, also without the index ("particles.position").
    "es310_particles.comp": ("reflection", "a runtime array's members also without the index"),
}

REFLECTED_SECTIONS = (
    "Uniform reflection:",
    "Uniform block reflection:",
    "Buffer variable reflection:",
    "Buffer block reflection:",
    "Pipeline input reflection:",
    "Pipeline output reflection:",
)
REFLECTED = re.compile(r"^(\S+): offset (-?\d+), type \w+, size (\d+)")
OURS = re.compile(r'^\s+"([^"]*)" storage \d+ type \d+(?: built-in \d+)? elements (\d+) '
                  r'outermost (-?\d+)')
# A uniform or buffer block's entry, and the entries of the members below it.
OUR_BLOCK = re.compile(r'^  "([^"]*)" storage [78] type 121 .* register \d+ stride (\d+) ')
OUR_MEMBER = re.compile(r'^    \s*"([^"]*)" storage [78] .* register (\d+) stride ')


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, errors="replace")
    return result.returncode, result.stdout, result.stderr


def reflected_rows(text):
    """(in a block section, match) for each row of glslangValidator's
    reflection sections."""
    section = None
    for line in text.splitlines():
        if line in REFLECTED_SECTIONS:
            section = line
            continue
        match = REFLECTED.match(line) if section else None
        if match:
            yield "block" in section, match


def reflected_names(text):
    """{name: size} of glslangValidator's reflection sections; a block's
    size is its byte size, not compared (None)."""
    return {m.group(1): None if blocks else int(m.group(3)) for blocks, m in reflected_rows(text)}


def reflected_bytes(text):
    """{name: bytes}: the byte size of each block and the byte offset of
    each block member glslangValidator reflects."""
    found = {}
    for blocks, match in reflected_rows(text):
        if blocks:
            found[match.group(1)] = int(match.group(3))
        elif int(match.group(2)) >= 0:
            found[match.group(1)] = int(match.group(2))
    return found


def our_bytes(text):
    """{name: bytes}: the same from our interface table."""
    found = {}
    in_block = False
    for line in text.splitlines():
        block = OUR_BLOCK.match(line)
        if block:
            found[block.group(1)] = 4 * int(block.group(2))
            in_block = True
            continue
        member = OUR_MEMBER.match(line) if in_block else None
        if member:
            found.setdefault(member.group(1), 4 * int(member.group(2)))
        elif not line.startswith("    "):
            in_block = False
    return found


def layout_problems(theirs, ours):
    return ["'%s' at %d bytes there, %d here" % (name, size, ours[name])
            for name, size in sorted(theirs.items()) if name in ours and ours[name] != size]


def our_entries(text):
    """{name: outermost size} of pxc's interface table (members too)."""
    entries = {}
    for line in text.splitlines():
        match = OURS.match(line)
        if match:
            entries.setdefault(match.group(1), int(match.group(3)))
    return entries


def reflection_problems(theirs, ours):
    problems = []
    for name, size in sorted(theirs.items()):
        if name not in ours:
            problems.append("'%s' is not among our entries" % name)
            continue
        outermost = ours[name]
        if size is None:
            continue
        if size == 0 and outermost != -1:
            problems.append("'%s' is runtime-sized there, outermost %d here" % (name, outermost))
        elif size > 1 and outermost != size:
            problems.append("'%s' has %d elements there, outermost %d here" %
                            (name, size, outermost))
    return problems


def compare(pxc, glslang, path):
    name = os.path.basename(path)
    ours_rc, ours, ours_log = run([pxc, path, "--interface-table"])
    theirs_rc, theirs, _ = run([glslang, "-l", "-q", path])
    if ours_rc not in (0, 2) or theirs_rc not in (0, 2):
        return name, "unexpected exit status (ours %d, glslangValidator %d)" % (ours_rc, theirs_rc)
    found = None
    if ours_rc and not theirs_rc:
        found = "we-reject"
    elif theirs_rc and not ours_rc:
        found = "we-accept"
    elif not ours_rc:
        problems = reflection_problems(reflected_names(theirs), our_entries(ours))
        problems += layout_problems(reflected_bytes(theirs), our_bytes(ours))
        if problems:
            found = "reflection"
    expected = KNOWN_DIFFERENCES.get(name, compare_compile.KNOWN_DIFFERENCES.get(name, (None,)))[0]
    if expected == "first-error-line":
        expected = None
    if found == expected:
        return name, None
    if expected:
        return name, "listed as %s but found %s" % (expected, found or "agreement")
    if found == "reflection":
        return name, "reflection: " + "; ".join(problems)
    return name, "%s\nours:\n%s\nglslangValidator:\n%s" % (found, ours_log, theirs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pxc", required=True)
    parser.add_argument("--glslang", default="glslangValidator")
    parser.add_argument("--shaders", required=True)
    args = parser.parse_args()
    if not shutil.which(args.glslang):
        print("glslangValidator is not installed")
        return SKIP
    paths = [os.path.join(args.shaders, name) for name in sorted(os.listdir(args.shaders))
             if name.endswith(compare_compile.STAGES)]
    seen = {os.path.basename(path) for path in paths}
    failures = ["%s: listed but not found" % name for name in KNOWN_DIFFERENCES
                if name not in seen]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for name, problem in pool.map(lambda path: compare(args.pxc, args.glslang, path), paths):
            if problem:
                failures.append("%s: %s" % (name, problem))
    for failure in failures:
        print(failure)
    print("%d shaders, %d differences" % (len(paths), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""glslpp's command line in compile mode: stages, exit statuses, output."""

import argparse
import os
import subprocess
import sys
import tempfile

FRAGMENT = "void main() { gl_FragColor = vec4(1.0); }\n"
BROKEN = "void main() {\n  gl_FragColor = vec4(1.0));\n}\n"
NAMELESS_BLOCK = ("#version 310 es\nprecision mediump float;\nuniform B { vec4 tint; };\n"
                  "out vec4 colour;\nvoid main() { colour = tint; }\n")

# (files to write, arguments, expected status, expected standard output[,
# standard input])
ROWS = [
    # Standard input as "-", its stage named.
    ({}, ["-S", "frag", "-"], 0, "-\n", FRAGMENT),
    ({}, ["--stage", "frag", "-"], 2,
     "-\nERROR: 0:2: Unexpected syntax error\n1 compilation errors. No code generated.\n\n",
     BROKEN),
    ({}, ["-"], 1, "", FRAGMENT),
    # The stage from the extension, also name.<stage>.glsl.
    ({"a.frag": FRAGMENT}, ["a.frag"], 0, "a.frag\n"),
    ({"a.frag.glsl": FRAGMENT}, ["a.frag.glsl"], 0, "a.frag.glsl\n"),
    # -S overrides an extension it cannot read.
    ({"a.txt": FRAGMENT}, ["-S", "frag", "a.txt"], 0, "a.txt\n"),
    # A stage that cannot be told, an unknown option, a missing file.
    ({"a.txt": FRAGMENT}, ["a.txt"], 1, ""),
    ({"a.frag": FRAGMENT}, ["-x", "a.frag"], 1, ""),
    ({}, ["missing.frag"], 1, ""),
    ({}, [], 1, ""),
    # Each file its own compile; a failed one gives status 2.
    ({"a.frag": FRAGMENT, "b.frag": BROKEN}, ["a.frag", "b.frag"], 2,
     "a.frag\nb.frag\nERROR: 0:2: Unexpected syntax error\n"
     "1 compilation errors. No code generated.\n\n"),
    # A compatibility profile ends with its file: the next file's core
    # profile has no fixed-function built-ins.
    ({"a.vert": "#version 150 compatibility\nvoid main() { gl_Position = gl_Vertex; }\n",
      "b.vert": "#version 330\nvoid main() { gl_Position = gl_Vertex; }\n"},
     ["a.vert", "b.vert"], 2,
     "a.vert\nWARNING: 0:1: Enabling compatibility-profile for tess testing\n"
     "1 compilation warnings.\n\nb.vert\nERROR: 0:2: 'gl_Vertex' : undeclared identifier\n"
     "1 compilation errors. No code generated.\n\n"),
    # With -l the files of a stage are one compile; the interfaces of two
    # stages are not linked, so -l refuses them rather than pass them.
    ({"a.frag": FRAGMENT, "b.frag": "float f() { return 1.0; }\n"}, ["-l", "a.frag", "b.frag"], 0,
     "a.frag\nb.frag\n"),
    ({"a.vert": "varying vec2 uv;\nvoid main() { gl_Position = vec4(uv, 0.0, 1.0); }\n",
      "a.frag": "varying vec3 uv;\nvoid main() { gl_FragColor = vec4(uv, 1.0); }\n"},
     ["-l", "a.vert", "a.frag"], 1, ""),
    # A nameless uniform block at file scope passes the whole-program
    # checks, alone and joined.
    ({"a.frag": NAMELESS_BLOCK}, ["a.frag"], 0, "a.frag\n"),
    ({"a.frag": NAMELESS_BLOCK}, ["-l", "a.frag"], 0, "a.frag\n"),
    # Compiled alone, a file is checked as glCompileShader checks it: the
    # rules of a whole program (GLSL 1.50 section 4.3.8.1: not every
    # geometry shader of a program declares its layouts; a main; a
    # vertex shader's gl_Position below 130) wait for -l.
    ({"a.geom": "#version 150\nvoid main() { }\n"}, ["a.geom"], 0, "a.geom\n"),
    ({"a.geom": "#version 150\nlayout(points) in;\nvoid main() { }\n"}, ["a.geom"], 0,
     "a.geom\n"),
    ({"a.frag": "float f() { return 1.0; }\n"}, ["a.frag"], 0, "a.frag\n"),
    ({"a.vert": "#version 120\nvoid main() { }\n"}, ["a.vert"], 0, "a.vert\n"),
    # A joined compile that fails only its whole-program checks: status 3.
    ({"a.geom": "#version 150\nlayout(points) in;\nvoid main() { }\n"}, ["-l", "a.geom"], 3,
     "a.geom\nERROR: At least one geometry shader must declare output layout.\n"
     "1 compilation errors. No code generated.\n\n"),
    # The tree: the else belongs to the inner if (the inner If node has
    # three children, the outer one an empty else slot). The root stands
    # at the version marker the driver put in front of the unit.
    # A definition's node stands at its name, a declaration's at its first
    # declarator.
    ({"a.frag": "void x() { }\nvoid y() { }\nbool a, b;\nvoid main() {\n"
                "  if (a) if (b) x(); else y();\n}\n"},
     ["--dump-tree", "a.frag"], 0,
     "a.frag\n"
     "TranslationUnit 0:0\n"
     "  FunctionDefinition 1:5 'x' #x@fn@\n"
     "    StatementList 1:9 '{'\n"
     "  FunctionDefinition 2:5 'y' #y@fn@\n"
     "    StatementList 2:9 '{'\n"
     "  Declaration 3:5 'a'\n"
     "    Leaf 3:5 'a' #a\n"
     "    Leaf 3:8 'b' #b\n"
     "  FunctionDefinition 4:5 'main' #main@fn@\n"
     "    StatementList 5:2 'if'\n"
     "      If 5:2 'if'\n"
     "        Sequence 5:6 'a' #a\n"
     "          Leaf 5:6 'a' #a\n"
     "        If 5:9 'if'\n"
     "          Sequence 5:13 'b' #b\n"
     "            Leaf 5:13 'b' #b\n"
     "          Sequence 5:16 'x' #@function_call_@@_x_void@0\n"
     "            Call 5:16 'x' #@function_call_@@_x_void@0\n"
     "          Sequence 5:26 'y' #@function_call_@@_y_void@1\n"
     "            Call 5:26 'y' #@function_call_@@_y_void@1\n"
     "        -\n"),
    # A compute shader needs its stage's version.
    ({"a.comp": "void main() { }\n"}, ["a.comp"], 2,
     "a.comp\nERROR: Compute shader is not present in 110, extension is required.\n"
     "ERROR: Unsupported shader type for this profile.\n"
     "2 compilation errors. No code generated.\n\n"),
    # Driver settings: an extension switched off, a desktop version range.
    ({"a.frag": "#extension GL_ARB_compute_shader : require\n" + FRAGMENT},
     ["--disable-extension", "GL_ARB_compute_shader", "a.frag"], 2,
     "a.frag\nERROR: 0:1: Extension GL_ARB_compute_shader not supported\n"
     "1 compilation errors. No code generated.\n\n"),
    ({"a.frag": "#version 430\n" + FRAGMENT}, ["--desktop-range", "110", "330", "a.frag"], 2,
     "a.frag\nERROR: 0:1: Syntax error, version 430 not supported\n"
     "1 compilation errors. No code generated.\n\n"),
    ({"a.frag": FRAGMENT}, ["--disable-extension", "GL_NO_such", "a.frag"], 1, ""),
    # "#version 100" is GLSL ES: a fragment shader states its float
    # precision. With desktop 100 in the driver's range it stays desktop.
    ({"a.frag": "#version 100\nvoid main() { float f; }\n"}, ["a.frag"], 2,
     "a.frag\nERROR: 0:2: 'float' : No precision defined for this type\n"
     "1 compilation errors. No code generated.\n\n"),
    ({"a.frag": "#version 100\nvoid main() { float f; }\n"},
     ["--desktop-range", "100", "430", "a.frag"], 0, "a.frag\n"),
    # Limits: a .conf file replaces the defaults; a malformed line or a
    # value beyond 32 bits refuses it.
    ({"a.conf": "MaxDrawBuffers\n", "a.frag": FRAGMENT}, ["a.conf", "a.frag"], 1, ""),
    ({"a.conf": "MaxDrawBuffers 4294967296\n", "a.frag": FRAGMENT}, ["a.conf", "a.frag"], 1, ""),
    ({"a.conf": "NoSuchLimit 3\n", "a.frag": FRAGMENT}, ["a.conf", "a.frag"], 0, "a.frag\n"),
]


def check_limits(glslpp, directory):
    """-c prints the limits in force; read back they print the same; the
    names glslangValidator knows it reads without a warning."""
    failures = 0
    defaults = subprocess.run([glslpp, "-c"], capture_output=True, text=True).stdout
    path = os.path.join(directory, "limits.conf")
    with open(path, "w") as handle:
        handle.write(defaults.replace("MaxDrawBuffers 32\n", "MaxDrawBuffers 4\n"))
    again = subprocess.run([glslpp, "-c", path], capture_output=True, text=True)
    if again.returncode or again.stderr or "MaxDrawBuffers 4\n" not in again.stdout or \
            again.stdout.replace("MaxDrawBuffers 4\n", "MaxDrawBuffers 32\n") != defaults:
        failures += 1
        print("glslpp -c limits.conf does not read back its own limits:\n%s" % again.stderr)
    try:
        known = subprocess.run(["glslangValidator", "-c"], capture_output=True, text=True).stdout
    except OSError:
        return failures
    names = {line.split()[0] for line in known.splitlines() if line.split()}
    shader = os.path.join(directory, "a.frag")
    with open(shader, "w") as handle:
        handle.write(FRAGMENT)
    result = subprocess.run(["glslangValidator", path, shader], capture_output=True, text=True)
    for line in (result.stdout + result.stderr).splitlines():
        if "unrecognized limit" in line and line.split("(")[1].split(")")[0] in names:
            failures += 1
            print("glslangValidator does not read glslpp's %s" % line)
    return failures


def check_help(glslpp):
    """--help is the reference: on standard output, status 0, with every
    option of the compile mode and the exit statuses."""
    result = subprocess.run([glslpp, "--help"], capture_output=True, text=True)
    missing = [word for word in ("--stage", "-l", "-c", "--dump-tree", "--list", "-E",
                                 "Exit status")
               if word not in result.stdout]
    if result.returncode or result.stderr or missing:
        print("glslpp --help: status %d, missing %s" % (result.returncode, missing))
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--glslpp", required=True)
    args = parser.parse_args()
    glslpp = os.path.abspath(args.glslpp)
    failures = 0
    for files, arguments, status, output, *stdin in ROWS:
        with tempfile.TemporaryDirectory() as directory:
            for name, text in files.items():
                with open(os.path.join(directory, name), "w") as handle:
                    handle.write(text)
            result = subprocess.run([glslpp] + arguments, cwd=directory, input=stdin[0] if stdin
                                    else "", capture_output=True, text=True)
            if result.returncode != status or result.stdout != output:
                failures += 1
                print("glslpp %s: status %d, expected %d\n%r\nexpected\n%r" %
                      (" ".join(arguments), result.returncode, status, result.stdout, output))
    with tempfile.TemporaryDirectory() as directory:
        failures += check_limits(glslpp, directory)
    failures += check_help(glslpp)
    print("%d rows, %d failures" % (len(ROWS), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

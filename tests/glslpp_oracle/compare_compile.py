#!/usr/bin/env python3
"""Compares glslpp's compile with `glslangValidator -d`.

Every shader under the given directories is compiled by both tools, each
file on its own (compile only, whole-program checks off). They must
agree on acceptance; where both reject a shader of the syntax directory,
their first errors must stand on the same line.

A shader whose name begins with "link_" is compiled by both tools with
-l, as a whole program: the checks that glslangValidator makes only when
it links (a missing main, recursion, a called function without a body)
run on both sides.

The differences that must remain are listed per shader in
KNOWN_DIFFERENCES with their reason; an entry that no longer matches fails
as well, so the list cannot silently outlive a change.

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

SKIP = 77

# Kinds:
#   "we-reject": glslangValidator accepts the shader, we reject it.
#   "we-accept": glslangValidator rejects the shader, we accept it.
#   "first-error-line": both reject, the first errors are on other lines.
KNOWN_DIFFERENCES = {
    # glslangValidator does not implement subroutines.
    "gl410_shadow.frag": ("we-accept", "subroutines are not implemented by glslangValidator"),
    # A vector's initializer list takes values only: a braced scalar in it
    # is refused here, while glslangValidator takes it as the scalar.
    "bad_init_list_nested_in_vector.frag": ("we-reject", "a braced scalar as a vector component"),
    # Our grammar takes an #extension line only between declarations.
    "bad_extension_in_body.frag": ("we-reject", "#extension inside a function body"),
    # The end of the source has no line in our message.
    "bad_missing_brace.frag": ("first-error-line", "end of source without a position"),
    # A semicolon between external declarations is accepted at any version.
    "ok_empty_declarations.frag": ("we-accept", "extraneous semicolons at every version"),
    # A chain of 600 operators builds a tree deeper than the front end's
    # depth limit (512 levels), which keeps every recursive tree walk within
    # a 256 KiB stack.
    "ok_long_chain.frag": ("we-reject", "the tree's depth limit"),
    # Writing both gl_FragColor and gl_FragData is an error of the compile
    # here; glslangValidator finds it only when it links.
    "bad_expr_two_output_kinds.frag": ("we-reject", "fragment output kinds checked per compile"),
    # Functions: rules of our own.
    "bad_func_local_prototype.frag": ("we-reject", "function prototypes only at global scope"),
    # Desktop 440 and later are not supported versions.
    "gl450_bindless.frag": ("we-reject", "version 450 is not supported"),
    "gl460_drawid.vert": ("we-reject", "version 460 is not supported"),
    # Return values are converted from 420 on (or with 420pack) only;
    # glslangValidator converts them earlier with a warning.
    "bad_return_int_for_float_410.frag": ("we-reject", "return values converted from 420 on"),
    # A switch ending in a label is an error here; glslangValidator warns.
    "bad_stmt_label_last.frag": ("we-reject", "a label last in a switch is an error"),
    # glslangValidator defines the macro of an extension whose functions
    # it does not declare, so the shader takes the branch calling max3().
    "gl400_optional_ext.frag": ("we-accept", "an extension macro without its functions"),
    # Declarations: rules of our own that glslangValidator does not have.
    "bad_decl_double_underscore.frag": ("we-reject", "identifiers containing __ refused on desktop too"),
    "bad_decl_element_count.frag": ("we-reject", "an array of more than 2^32 - 1 elements"),
    "bad_decl_layout_capitals.frag": ("we-reject", "layout names match exactly in GLSL ES"),
    "bad_decl_two_layouts.frag": ("we-reject", "two layout qualifiers need 420 or 420pack"),
    # Layouts and blocks: rules of our own, checked per file.
    "bad_block_binding_range.frag": ("we-reject", "uniform block bindings checked against the driver's range"),
    "bad_block_duplicate_member.vert": ("first-error-line", "duplicate block members reported at the block's name"),
    "bad_layout_vertices_count.tesc": ("we-reject", "an output patch of more than 32 vertices"),
    "bad_block_memory_qualifier_uniform.frag": ("we-reject", "memory qualifiers only on buffer blocks"),
    "bad_block_uniform_instance_unsized.vert": ("we-reject", "uniform instance arrays need a size"),
    "bad_layout_image_two_formats.frag": ("we-reject", "one format per image declaration"),
    "bad_layout_image_format_unsupported.frag": ("we-reject", "only the GLSL ES image formats"),
    "bad_struct_atomic_member.frag": ("we-reject", "no atomic_uint in a struct"),
    "bad_struct_size_beyond_32_bits.frag": ("we-reject", "struct sizes must fit 32 bits"),
    "ok_layout_yuv.frag": ("we-accept", "the yuv output layout of GL_EXT_YUV_target"),
    # gl_PerVertex declared again: the block takes no layout.
    "bad_per_vertex_block_layout.vert": ("we-reject", "no layout on a gl_PerVertex block"),
    # glslangValidator refuses a line continuation before 420, as GLSL 3.30
    # and 4.10 (section 3.1) have none; this compiler takes them in code
    # from 3.30 on (not at the end of a line comment).
    "gl330_deferred.frag": ("we-accept", "line continuations in code from 3.30 on"),
    "gl400_patch.tesc": ("we-accept", "line continuations in code from 3.30 on"),
    # A desktop vertex shader below 130 must write gl_Position; the whole
    # program check is ours.
    "link_gl120_no_position.vert": ("we-reject", "gl_Position written below version 130"),
    # A constant index used on an unsized array is a lower bound for the
    # size it is declared with later.
    "bad_expr_array_sized_below_index.frag": ("we-reject", "array sized below an index used"),
}

STAGES = (".vert", ".frag", ".comp", ".geom", ".tesc", ".tese")
FIRST_ERROR = re.compile(r"^ERROR: \d+:(\d+):", re.M)


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, errors="replace")
    return result.returncode, result.stdout


def first_error_line(text):
    match = FIRST_ERROR.search(text)
    return int(match.group(1)) if match else None


def compare(glslpp, glslang, path, syntax):
    name = os.path.basename(path)
    options = ["-d", "-l"] if name.startswith("link_") else ["-d"]
    ours_rc, ours = run([glslpp] + options + [path])
    theirs_rc, theirs = run([glslang] + options + [path])
    # 3: a program that compiled but did not link.
    if ours_rc not in (0, 2, 3) or theirs_rc not in (0, 2, 3):
        return name, "unexpected exit status (ours %d, glslangValidator %d)" % (ours_rc, theirs_rc)
    found = None
    if ours_rc and not theirs_rc:
        found = "we-reject"
    elif theirs_rc and not ours_rc:
        found = "we-accept"
    elif ours_rc and syntax and first_error_line(ours) != first_error_line(theirs):
        found = "first-error-line"
    expected = KNOWN_DIFFERENCES.get(name, (None,))[0]
    if found == expected:
        return name, None
    if expected:
        return name, "listed as %s but found %s" % (expected, found or "agreement")
    detail = "ours:\n%s\nglslangValidator:\n%s" % (ours, theirs)
    return name, "%s\n%s" % (found, detail)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--glslpp", required=True)
    parser.add_argument("--glslang", default="glslangValidator")
    parser.add_argument("--syntax", required=True)
    parser.add_argument("--shaders", required=True)
    args = parser.parse_args()
    if not shutil.which(args.glslang):
        print("glslangValidator is not installed")
        return SKIP
    jobs = []
    for directory, syntax in ((args.syntax, True), (args.shaders, False)):
        for name in sorted(os.listdir(directory)):
            if name.endswith(STAGES):
                jobs.append((os.path.join(directory, name), syntax))
    seen = {os.path.basename(path) for path, _ in jobs}
    failures = ["%s: listed but not found" % name for name in KNOWN_DIFFERENCES
                if name not in seen]
    with concurrent.futures.ThreadPoolExecutor() as pool:
        results = pool.map(lambda job: compare(args.glslpp, args.glslang, *job), jobs)
        for name, problem in results:
            if problem:
                failures.append("%s: %s" % (name, problem))
    for failure in failures:
        print(failure)
    print("%d shaders, %d differences" % (len(jobs), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

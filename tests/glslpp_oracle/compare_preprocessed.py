#!/usr/bin/env python3
"""Compares glslpp's preprocessed source with `glslangValidator -E`.

Every shader under shaders/ is preprocessed by both tools; the results must
agree up to differences of presentation:
  - Code: glslpp's token list (-tokens) against glslangValidator's text cut
    into tokens, so whitespace, blank lines and line breaks do not count but
    token boundaries do (glslpp's printed text glues numbers to identifiers,
    which would hide a wrong paste such as "vec" "4" for "vec4").
  - `#line` lines are ignored: where the lines stand is the concern of
    the lit tests under tests/lit/glslpp.
  - `#version`, `#extension` and `#pragma` lines come from the printed text
    and are compared as three ordered lists, not by where they stand.
  - glslpp's printed code must also be its own token list in its dump
    typography (one blank between two identifiers only), so the printer
    loses and reorders nothing.
The differences that must remain are listed per shader in
KNOWN_DIFFERENCES; an entry that no longer matches fails as well, so the
list cannot silently outlive a change.

Exit status: 0 all shaders agree, 1 a difference, 77 glslangValidator is
not installed (ctest reports the test as skipped).
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import shutil
import subprocess
import sys

SKIP = 77

# Differences that our preprocessor must show. Kinds:
#   ("rejects-version", N): we refuse #version N (not in our supported
#       version list: desktop 440 and later), glslangValidator accepts it.
#   ("replace", part, theirs, ours): the text `theirs` in glslangValidator's
#       normalised output stands as `ours` in ours, and must be there.
#       `part` is "code" (statements, tokens separated by one blank, one
#       statement a line) or "extension" (the #extension lines, spaces
#       only between words); a line replaced by "" is absent in ours.
KNOWN_DIFFERENCES = {
    # Desktop 440, 450 and 460 are not supported versions: the unit fails
    # with "version N not supported" and nothing is printed.
    "gl440_enhanced.vert": [("rejects-version", 440)],
    "gl450_bindless.frag": [("rejects-version", 450)],
    "gl460_drawid.vert": [("rejects-version", 460)],
    # Without #version our default desktop version is 110; glslang's is 100.
    "noversion_legacy.vert": [
        ("replace", "code", "float ( 100 )", "float ( 110 )")],
    # Token pasting exists only from desktop 130 on; before that the "##"
    # stays (glslang pastes in every version).
    "gl120_paste.vert": [
        ("replace", "code", "uniform mat4 u_mvp ;", "uniform mat4 u_ ## mvp ;")],
    # We do not offer this extension: "enable" only warns, the directive is
    # dropped from the text and the extension's macro is not defined.
    "gl400_optional_ext.frag": [
        ("replace", "extension",
         "#extension GL_AMD_shader_trinary_minmax:enable", ""),
        ("replace", "code", "float peak = max3 ( c . r , c . g , c . b ) ;",
         "float peak = max ( c . r , max ( c . g , c . b ) ) ;")],
}

# GLSL tokens, longest operators first.
TOKEN = re.compile(r"""
    0[xX][0-9a-fA-F]+[uU]?
  | (?:\d+\.\d*|\.\d+)(?:[eE][+-]?\d+)?(?:lf|LF|[fF])?
  | \d+[eE][+-]?\d+(?:lf|LF|[fF])?
  | \d+[uU]?
  | [A-Za-z_]\w*
  | <<=|>>=|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||\^\^|\+=|-=|\*=|/=|%=|&=|\|=|\^=|\#\#
  | \S
""", re.VERBOSE)

# Token codes of glslpp's -tokens list that are not source text.
VERSION_MARKER, EXTENSION_MARKER, END_OF_TOKENS = 447, 448, 451


def source_is_es(path):
    """An ES shader (#version 100 or "es") runs with the ES API, as an ES
    context would compile it; our desktop API would keep 100 desktop."""
    with open(path, "rb") as f:
        for raw in f.read().decode("latin-1").splitlines():
            words = raw.replace("#", "# ", 1).split()
            if len(words) >= 3 and words[:2] == ["#", "version"]:
                return words[2] == "100" or words[-1] == "es"
    return False


def is_identifier(token):
    return token[0].isalpha() or token[0] == "_"


def dump_render(tokens):
    """glslpp's dump typography: one blank between two identifiers only."""
    out = []
    previous_identifier = False
    for token in tokens:
        identifier = is_identifier(token)
        if identifier and previous_identifier:
            out.append(" ")
        out.append(token)
        previous_identifier = identifier
    return "".join(out)


def statements(tokens):
    """Tokens one blank apart, one statement (up to ; { or }) a line."""
    lines, current = [], []
    for token in tokens:
        current.append(token)
        if token in (";", "{", "}"):
            lines.append(" ".join(current))
            current = []
    if current:
        lines.append(" ".join(current))
    return lines


def split_text(text):
    """A printed text as (directive lists, code tokens)."""
    directives = {"version": [], "extension": [], "pragma": []}
    code = []
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("#") and not stripped.startswith("##"):
            words = stripped[1:].split()
            name = words[0] if words else ""
            if name == "line":
                continue
            if name in directives:
                tokens = TOKEN.findall(stripped)
                # glslangValidator prints pragma tokens glued together.
                directives[name].append("".join(tokens) if name == "pragma"
                                        else dump_render(tokens))
                continue
        code.extend(TOKEN.findall(stripped))
    return directives, code


def token_list(listing):
    """Source texts of glslpp's -tokens lines, markers left out."""
    texts = []
    skip_next = False
    for line in listing.splitlines():
        match = re.match(r"(\d+) \S+ \d+ \d+:\d+:\d+ ?(.*)$", line)
        if not match:
            continue
        code = int(match.group(1))
        if skip_next:  # the snapshot number after an extension marker
            skip_next = False
            continue
        if code == EXTENSION_MARKER:
            skip_next = True
            continue
        if code in (VERSION_MARKER, END_OF_TOKENS):
            continue
        texts.append(match.group(2))
    return texts


def run(cmd):
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return (proc.returncode, proc.stdout.decode("latin-1"),
            proc.stderr.decode("latin-1"))


def apply_replacements(name, lines, pairs, part, problems):
    """Rewrites glslang's side by the listed differences; reports stale ones."""
    joined = "".join(line + "\n" for line in lines)
    for theirs, ours in pairs:
        if theirs not in joined:
            problems.append("%s: known %s difference no longer seen: %r"
                            % (name, part, theirs))
            continue
        joined = joined.replace(theirs, ours)
    return [line for line in joined.split("\n") if line]


def diff(theirs, ours, label, names=("glslangValidator -E", "glslpp")):
    return "".join(difflib.unified_diff(
        [s + "\n" for s in theirs], [s + "\n" for s in ours],
        "%s (%s)" % (names[0], label), "%s (%s)" % (names[1], label)))


def compare_one(glslpp, glslang, path):
    """Returns a list of problems (empty when the shader agrees)."""
    name = os.path.basename(path)
    known = KNOWN_DIFFERENCES.get(name, [])
    problems = []
    # -tokens prints the text, then the token list from its version marker.
    ours_rc, ours_out, ours_err = run(
        [glslpp, "-tokens"] + (["-es"] if source_is_es(path) else []) + [path])
    listing_at = re.search(r"^%d " % VERSION_MARKER, ours_out, re.M)
    ours_text = ours_out[:listing_at.start()] if listing_at else ours_out
    listing = ours_out[listing_at.start():] if listing_at else ""
    theirs_rc, theirs_text, theirs_err = run([glslang, "-E", path])
    if theirs_rc != 0:
        return ["%s: glslangValidator -E failed (the shader is not a valid "
                "test input):\n%s%s" % (name, theirs_text, theirs_err)]

    rejected = [k[1] for k in known if k[0] == "rejects-version"]
    if rejected:
        expected = "version %u not supported" % rejected[0]
        if ours_rc == 0 or expected not in ours_err or ours_text.strip():
            problems.append("%s: expected glslpp to refuse version %u with "
                            "\"%s\" and print nothing; exit %d, output:\n%s%s"
                            % (name, rejected[0], expected, ours_rc,
                               ours_text, ours_err))
        return problems

    if ours_rc != 0 or "ERROR" in ours_err:
        return ["%s: glslpp failed (exit %d):\n%s" % (name, ours_rc, ours_err)]
    ours_tokens = token_list(listing)

    ours_dirs, printed = split_text(ours_text)
    if dump_render(printed) != dump_render(ours_tokens):
        problems.append("%s: printed text is not the token list:\n%s" % (
            name, diff(statements(ours_tokens), statements(printed),
                       "code", ("glslpp -tokens", "glslpp printed text"))))

    theirs_dirs, theirs_tokens = split_text(theirs_text)
    theirs_code = apply_replacements(
        name, statements(theirs_tokens),
        [k[2:] for k in known if k[0] == "replace" and k[1] == "code"],
        "code", problems)
    theirs_dirs["extension"] = apply_replacements(
        name, theirs_dirs["extension"],
        [k[2:] for k in known if k[0] == "replace" and k[1] == "extension"],
        "extension", problems)
    for kind in ("version", "extension", "pragma"):
        if theirs_dirs[kind] != ours_dirs[kind]:
            problems.append("%s: #%s lines differ:\n%s" % (
                name, kind, diff(theirs_dirs[kind], ours_dirs[kind], kind)))
    ours_code = statements(ours_tokens)
    if theirs_code != ours_code:
        problems.append("%s: preprocessed code differs:\n%s" % (
            name, diff(theirs_code, ours_code, "code")))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--glslpp", required=True)
    parser.add_argument("--glslang", default="glslangValidator")
    parser.add_argument("--shaders", required=True)
    parser.add_argument("only", nargs="*", help="shader file names to compare")
    opts = parser.parse_args()

    glslang = shutil.which(opts.glslang)
    if not glslang:
        print("glslangValidator not found: oracle comparison skipped")
        return SKIP
    present = os.listdir(opts.shaders)
    names = sorted(n for n in present if os.path.splitext(n)[1] in
                   (".vert", ".frag", ".comp", ".geom", ".tesc", ".tese"))
    if opts.only:
        names = [n for n in names if n in opts.only]
    passed = failed = 0
    for name in sorted(set(KNOWN_DIFFERENCES) - set(present)):
        print("FAIL %s: listed in KNOWN_DIFFERENCES but missing" % name)
        failed += 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(
            lambda n: compare_one(opts.glslpp, glslang,
                                  os.path.join(opts.shaders, n)), names)
        results = list(results)
    for name, problems in zip(names, results):
        if problems:
            failed += 1
            print("FAIL " + name)
            for problem in problems:
                print(problem)
        else:
            passed += 1
            print("ok   " + name)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

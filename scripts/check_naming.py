#!/usr/bin/env python3
"""Checks the names declared on changed lines against the naming rules.

Runs clang-tidy with only readability-identifier-naming, under the
.clang-tidy that governs each file, over the C++ files changed since a base:

  * the merge-base of HEAD with $MIVO_STYLE_BASE when it is set (for
    example origin/main), otherwise the parent of HEAD (the last commit);
  * uncommitted changes to tracked files count as changed.

Only names declared on changed lines are reported, so a file that still
holds older names can be edited. A changed header is checked through a
translation unit that includes it (its own .cpp when there is one) and is
skipped with a note when none does. Files named on the command line are
checked whole instead.

Without git, or without the base commit (a shallow clone), the check passes
with a note. Compile commands come from the build's compile_commands.json;
the sources of unity batches take the command of their batch.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_EXTENSIONS = (".cpp", ".cc", ".c")
HEADER_EXTENSIONS = (".h", ".hpp")
# The folders the root .clang-tidy is written for; other folders are checked
# once they carry a .clang-tidy of their own.
ROOT_CONFIG_FOLDERS = ("compiler/", "tools/", "tests/")
NOT_CHECKED = ("tests/codec/", "tests/style/fixtures/")
DIAGNOSTIC = re.compile(r"^(.+?):(\d+):(\d+): (warning|error): (.*)$")
# At most this many clang-tidy processes run at once.
JOBS = 3


def note(message):
    print("check_naming: " + message)


def find_clang_tidy():
    for name in (os.environ.get("CLANG_TIDY"), "clang-tidy-14", "clang-tidy"):
        if name and shutil.which(name):
            return name
    return None


def git(*args):
    return subprocess.run(["git", "-C", ROOT] + list(args), capture_output=True, text=True)


def governing_config(path):
    """The folder of the .clang-tidy nearest to a repository-relative path."""
    folder = os.path.dirname(path)
    while folder:
        if os.path.isfile(os.path.join(ROOT, folder, ".clang-tidy")):
            return folder
        folder = os.path.dirname(folder)
    return ""


def in_scope(path):
    if not path.endswith(SOURCE_EXTENSIONS + HEADER_EXTENSIONS):
        return False
    if path.startswith(NOT_CHECKED):
        return False
    return governing_config(path) != "" or path.startswith(ROOT_CONFIG_FOLDERS)


def changed_lines(base):
    """{path: [[first, last], ...]} of the lines added or changed since base."""
    diff = git("diff", "-U0", "--no-color", "--no-ext-diff", "--diff-filter=d", base, "--")
    if diff.returncode != 0:
        return None
    changes = {}
    path = None
    for line in diff.stdout.splitlines():
        if line.startswith("+++ "):
            path = line[6:] if line.startswith("+++ b/") else None
        elif line.startswith("@@") and path:
            match = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)
            first, count = int(match.group(1)), int(match.group(2) or 1)
            if count:
                changes.setdefault(path, []).append([first, first + count - 1])
    return changes


def pick_base():
    """The commit to compare with, or None with the reason."""
    if shutil.which("git") is None:
        return None, "git is not installed"
    if git("rev-parse", "--is-inside-work-tree").returncode != 0:
        return None, "not a git work tree"
    ref = os.environ.get("MIVO_STYLE_BASE")
    if ref:
        merge_base = git("merge-base", ref, "HEAD")
        if merge_base.returncode != 0:
            return None, "no merge-base of HEAD with MIVO_STYLE_BASE=" + ref
        return merge_base.stdout.strip(), None
    if git("rev-parse", "--verify", "-q", "HEAD~1").returncode != 0:
        return None, "HEAD has no parent in this clone"
    return "HEAD~1", None


def compile_commands(build_dir):
    """{absolute source path: compile command entry}, unity sources included."""
    database = os.path.join(build_dir, "compile_commands.json")
    if not os.path.isfile(database):
        return None
    commands = {}
    with open(database) as stream:
        entries = json.load(stream)
    for entry in entries:
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if "/Unity/unity_" in source:
            with open(source) as unity:
                for included in re.findall(r'^#include "(.+)"$', unity.read(), re.M):
                    commands.setdefault(os.path.normpath(included), dict(entry, file=source))
        else:
            commands.setdefault(source, entry)
    return commands


def arguments_for(entry, source):
    """The entry's compiler arguments, retargeted to source.

    The precompiled header is GCC's and unreadable to clang, and the output
    is not needed: both go."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = [args[0]]
    skip = False
    for index, arg in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        if arg in ("-o", "-c", "-include") and index + 1 < len(args):
            skip = arg != "-include" or "cmake_pch" in args[index + 1]
            if skip:
                continue
        if arg in ("-Winvalid-pch", entry["file"]) or arg.startswith("-Wno-maybe-"):
            continue
        kept.append(arg)
    return kept + ["-Wno-unknown-warning-option", "-c", source]


def include_dirs(args):
    dirs = []
    for index, arg in enumerate(args):
        if arg in ("-I", "-isystem", "-iquote") and index + 1 < len(args):
            dirs.append(args[index + 1])
        elif arg.startswith("-I") and len(arg) > 2:
            dirs.append(arg[2:])
    return dirs


def includer_of(header, units, commands):
    """A translation unit that includes header directly, or None."""
    target = os.path.join(ROOT, header)
    stem = os.path.splitext(target)[0]
    candidates = sorted(units, key=lambda unit: (os.path.splitext(unit)[0] != stem,
                                                 os.path.dirname(unit) != os.path.dirname(target),
                                                 unit))
    for unit in candidates:
        try:
            with open(unit, errors="replace") as stream:
                includes = re.findall(r'^\s*#\s*include\s+"([^"]+)"', stream.read(), re.M)
        except OSError:
            continue
        dirs = [os.path.dirname(unit)] + include_dirs(arguments_for(commands[unit], unit))
        for spelled in includes:
            if not target.endswith(spelled):
                continue
            if any(os.path.normpath(os.path.join(d, spelled)) == target for d in dirs):
                return unit
    return None


def run_clang_tidy(tidy, database_dir, unit, line_filter):
    """Runs clang-tidy on one unit under the .clang-tidy that governs it,
    reporting only the files and lines of line_filter."""
    command = [tidy, "-p", database_dir, "--quiet", "--checks=-*,readability-identifier-naming",
               "--header-filter=.*", "--line-filter=" + json.dumps(line_filter), unit]
    result = subprocess.run(command, capture_output=True, text=True)
    return unit, result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--fallback-flags", default=None,
                        help="compiler flags for a file without a compile command "
                        "(such a file is skipped without them)")
    parser.add_argument("files", nargs="*", help="check these files whole")
    options = parser.parse_args()

    if options.files:
        changes = {os.path.relpath(os.path.abspath(f), ROOT): None for f in options.files}
    else:
        base, reason = pick_base()
        if base is None:
            note(reason + "; nothing checked")
            return 0
        changes = changed_lines(base)
        if changes is None:
            note("git diff against %s failed; nothing checked" % base)
            return 0
        changes = {path: lines for path, lines in changes.items() if in_scope(path)}
        if not changes:
            note("no changed C++ lines to check since " + base)
            return 0

    tidy = find_clang_tidy()
    if tidy is None:
        note("clang-tidy-14 not found (scripts/install-deps.sh installs it)")
        return 2
    commands = compile_commands(os.path.abspath(options.build_dir))
    if commands is None:
        note("no compile_commands.json in " + options.build_dir)
        return 2

    def command_for(source):
        if source in commands:
            return arguments_for(commands[source], source)
        if options.fallback_flags is not None:
            return ["clang++"] + shlex.split(options.fallback_flags) + ["-c", source]
        return None

    units, headers, skipped = [], [], []
    for path in sorted(changes):
        absolute = os.path.join(ROOT, path)
        if path.endswith(HEADER_EXTENSIONS):
            headers.append(path)
        elif command_for(absolute):
            units.append(absolute)
        else:
            skipped.append(path + " (no compile command)")
    for header in headers:
        if any(includer_of(header, [unit], commands) for unit in units if unit in commands):
            continue
        unit = includer_of(header, commands.keys(), commands)
        if unit is None:
            skipped.append(header + " (no translation unit includes it)")
        elif unit not in units:
            units.append(unit)

    database_dir = tempfile.mkdtemp(prefix="check_naming.")
    try:
        with open(os.path.join(database_dir, "compile_commands.json"), "w") as stream:
            json.dump([{"directory": ROOT, "file": unit, "arguments": command_for(unit)}
                       for unit in units], stream)
        # A file listed without lines is checked whole.
        line_filter = [{"name": path} if lines is None else {"name": path, "lines": lines}
                       for path, lines in sorted(changes.items())]
        with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
            results = list(pool.map(
                lambda unit: run_clang_tidy(tidy, database_dir, unit, line_filter),
                units))
    finally:
        shutil.rmtree(database_dir)

    findings = []
    for unit, status, output in results:
        seen = [line for line in output.splitlines() if DIAGNOSTIC.match(line)]
        findings += seen
        if status != 0 and not seen:
            findings.append("%s: clang-tidy failed:\n%s" % (unit, output))
    for item in skipped:
        note("skipped " + item)
    if findings:
        print("names against the rules of .clang-tidy (README.md, Conventions):")
        for line in sorted(set(findings)):
            print(line.replace(ROOT + "/", ""))
        return 1
    note("%d translation unit(s) checked, no names against the rules" % len(units))
    return 0


if __name__ == "__main__":
    sys.exit(main())

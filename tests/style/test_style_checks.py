#!/usr/bin/env python3
"""Shows the format and naming checks catching what they are for.

  test_style_checks.py format          scripts/format.sh --check on fixtures
  test_style_checks.py naming BUILD    scripts/check_naming.py on fixtures and
                                       on a scratch history of commits
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = "tests/style/fixtures"
NAMED = re.compile(r"warning: invalid case style for [a-z ]+ '(\w+)'")


def run(command, cwd=ROOT, env=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True,
                            env=dict(os.environ, **(env or {})))
    return result.returncode, result.stdout + result.stderr


def expect(label, status, output, want_status, want_lines=(), unwanted=()):
    """Compares one run with its case; returns the problems found."""
    problems = []
    if status != want_status:
        problems.append("exit status %d, expected %d" % (status, want_status))
    for line in want_lines:
        if line not in output.splitlines():
            problems.append("missing line %r" % line)
    for text in unwanted:
        if text in output:
            problems.append("unexpected %r" % text)
    if problems:
        return ["%s: %s\n--- output:\n%s" % (label, "; ".join(problems), output)]
    return []


def expect_names(label, status, output, want_status, names):
    """Compares the names a naming run reports with the expected ones."""
    found = sorted(set(NAMED.findall(output)))
    problems = expect(label, status, output, want_status)
    if found != sorted(names):
        problems.append("%s: reported %s, expected %s\n--- output:\n%s" %
                        (label, found, sorted(names), output))
    return problems


def format_cases():
    bad = FIXTURES + "/format/Misformatted.cpp"
    good = FIXTURES + "/format/Formatted.cpp"
    pending = tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False)
    problems = []
    try:
        # (label, pending lines, exit status, lines the output must hold, text it must not)
        cases = [
            ("a misformatted file is listed", None, 1, [bad], [good]),
            ("a pending file is skipped", [bad], 0, [], [bad]),
            ("a formatted file must leave the pending list", [bad, "# note", good], 1, [good], []),
        ]
        for label, lines, status, want, unwanted in cases:
            env = {}
            if lines is not None:
                with open(pending.name, "w") as stream:
                    stream.write("\n".join(lines) + "\n")
                env["FORMAT_PENDING"] = pending.name
            got = run(["bash", "scripts/format.sh", "--check", FIXTURES + "/format"], env=env)
            problems += expect(label, *got, status, want, unwanted)
    finally:
        os.unlink(pending.name)
    return problems


def scratch_repository(work):
    """A small repository with the naming check, its rules and one source."""
    shutil.copytree(os.path.join(ROOT, "scripts"), os.path.join(work, "scripts"),
                    ignore=lambda d, names: [n for n in names if n != "check_naming.py"])
    shutil.copy(os.path.join(ROOT, ".clang-tidy"), work)
    os.makedirs(os.path.join(work, "tests/scratch"))
    os.makedirs(os.path.join(work, "build"))
    source = os.path.join(work, "tests/scratch/Scratch.cpp")
    with open(os.path.join(work, "build/compile_commands.json"), "w") as stream:
        json.dump([{"directory": work, "file": source,
                    "arguments": ["clang++", "-std=c++17", "-c", source]}], stream)
    write(work, "tests/scratch/Scratch.h", "int scratchValue();\n")
    write(work, "tests/scratch/Scratch.cpp",
          '#include "Scratch.h"\nenum OldEnum { kOldName };\n'
          "int scratchValue() { return kOldName; }\n")
    for command in (["init", "-q"], ["add", "."]):
        run(["git"] + command, cwd=work)
    commit(work, "first")


def write(work, path, text, append=False):
    with open(os.path.join(work, path), "a" if append else "w") as stream:
        stream.write(text)


def commit(work, message):
    run(["git", "add", "."], cwd=work)
    run(["git", "-c", "user.name=style", "-c", "user.email=style@localhost",
         "commit", "-q", "-m", message], cwd=work)


def naming_cases(build_dir):
    problems = []
    check = ["python3", "scripts/check_naming.py", "--build-dir", build_dir,
             "--fallback-flags=-std=c++17"]
    # Whole fixture files: (label, file, exit status, names reported).
    whole = [
        ("misnamed functions and enumerators", "naming/BadNames.cpp", 1,
         ["kGreenBad", "kRedBad", "blueBad", "ComputeBad", "NextBad"]),
        ("names by the rules", "naming/GoodNames.cpp", 0, []),
        ("the GLSL front end's procedural functions", "naming/frontend/ProceduralNames.cpp", 1,
         ["CountBad", "declareBad"]),
    ]
    for label, path, status, names in whole:
        problems += expect_names(label, *run(check + [FIXTURES + "/" + path]), status, names)

    # Changed lines in a scratch history, commit by commit: (label, change,
    # MIVO_STYLE_BASE, exit status, names reported). A change of None is the
    # repository's first commit alone.
    work = tempfile.mkdtemp(prefix="style-naming.")
    scratch = ["python3", "scripts/check_naming.py", "--build-dir", os.path.join(work, "build")]
    try:
        scratch_repository(work)
        steps = [
            ("no parent commit: passes with a note", None, None, 0, []),
            ("only the changed line's name, not the older one",
             ("tests/scratch/Scratch.cpp", "int NewBad() { return 1; }\n"), None, 1, ["NewBad"]),
            ("a changed header through the unit that includes it",
             ("tests/scratch/Scratch.h", "int HeaderBad();\n"), None, 1, ["HeaderBad"]),
            ("a comment changes no name",
             ("tests/scratch/Scratch.cpp", "// scratch\n"), None, 0, []),
            ("every change since MIVO_STYLE_BASE", None, "HEAD~3", 1, ["HeaderBad", "NewBad"]),
        ]
        for label, change, base, status, names in steps:
            if change:
                write(work, change[0], change[1], append=True)
                commit(work, label)
            env = {"MIVO_STYLE_BASE": base} if base else {}
            problems += expect_names(label, *run(scratch, cwd=work, env=env), status, names)
        shutil.rmtree(os.path.join(work, ".git"))
        problems += expect_names("no git work tree: passes with a note",
                                 *run(scratch, cwd=work), 0, [])
    finally:
        shutil.rmtree(work)
    return problems


def main():
    if sys.argv[1:2] == ["format"]:
        problems = format_cases()
    elif sys.argv[1:2] == ["naming"] and len(sys.argv) == 3:
        problems = naming_cases(os.path.abspath(sys.argv[2]))
    else:
        print(__doc__)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

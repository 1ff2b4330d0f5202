#!/bin/bash
# How often glslpp's compile-only verdict agrees with glslangValidator's,
# over every shader under tests/: each file compiled alone (-d, no -l, as
# glCompileShader compiles it). Prints each difference with the first
# error of the side that refused and, for the differences kept on purpose
# (glsl-agreement-reasons.tsv beside this script), why; then the agreement
# and how many differences have no reason yet, the figure to watch. A
# reason whose shader now agrees, or is gone, is printed as stale. A
# reason whose key starts with "~" explains every difference whose line
# holds the rest of the key (a whole class, e.g. one refusal message).
# usage: scripts/glsl-agreement.sh [build-dir]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
GLSLPP="$BUILD/tools/glslpp/glslpp"
command -v glslangValidator >/dev/null || { echo "glslangValidator is not installed" >&2; exit 1; }
[ -x "$GLSLPP" ] || { echo "no glslpp at $GLSLPP" >&2; exit 1; }
python3 - "$GLSLPP" "$ROOT/tests" "$ROOT/scripts/glsl-agreement-reasons.tsv" <<'PY'
import concurrent.futures, os, subprocess, sys
glslpp, root, reasons_file = sys.argv[1], sys.argv[2], sys.argv[3]
reasons = {}
classes = {}
with open(reasons_file) as f:
    for line in f:
        if line.strip() and not line.startswith("#"):
            name, reason = line.rstrip("\n").split("\t", 1)
            if name.startswith("~"):
                classes[name[1:]] = reason
            else:
                reasons[name] = reason
stages = (".vert", ".frag", ".comp", ".geom", ".tesc", ".tese")
files = sorted(os.path.join(d, f) for d, _, names in os.walk(root) for f in names
               if f.endswith(stages))

def first_error(text):
    for line in text.splitlines():
        if line.startswith("ERROR:"):
            return line
    return text.strip().splitlines()[-1] if text.strip() else "no message"

def verdicts(path):
    ours = subprocess.run([glslpp, "-d", path], capture_output=True, text=True, errors="replace")
    theirs = subprocess.run(["glslangValidator", "-d", path], capture_output=True, text=True,
                            errors="replace")
    return path, ours, theirs

differences = []
explained = set()
explained_lines = 0
matched_classes = set()
with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
    for path, ours, theirs in pool.map(verdicts, files):
        if (ours.returncode == 0) == (theirs.returncode == 0):
            continue
        name = os.path.relpath(path, root)
        if ours.returncode:
            line = "%s: we reject: %s" % (name, first_error(ours.stdout))
        else:
            line = "%s: we accept; glslangValidator: %s" % (
                name, first_error(theirs.stdout + theirs.stderr).rstrip())
        if name in reasons:
            explained.add(name)
            line += " | " + reasons[name]
            explained_lines += 1
        else:
            for text, reason in classes.items():
                if text in line:
                    matched_classes.add(text)
                    line += " | " + reason
                    explained_lines += 1
                    break
        differences.append(line)
for line in differences:
    print(line)
for name in sorted(set(reasons) - explained):
    print("stale reason: %s agrees now or is gone" % name)
for text in sorted(set(classes) - matched_classes):
    print("stale reason: no difference holds \"%s\"" % text)
agreeing = len(files) - len(differences)
print("agreement %d of %d shaders (%.1f%%)" %
      (agreeing, len(files), 100.0 * agreeing / len(files) if files else 100.0))
print("differences kept with a reason: %d; without one: %d" %
      (explained_lines, len(differences) - explained_lines))
PY

#!/bin/bash
# How often glslpp's compile-only verdict agrees with glslangValidator's,
# over every shader under tests/: each file compiled alone (-d, no -l, as
# glCompileShader compiles it). Prints each difference with the first
# error of the side that refused and, for the differences kept on purpose
# (glsl-agreement-reasons.tsv beside this script), why; then the agreement
# and how many differences have no reason yet, the figure to watch.
# A reason names a shader, the side that refuses it ("we reject" or
# "glslangValidator rejects") and a piece of that side's first message: a
# difference whose side or message has changed is shown without a reason.
# A reason whose shader now agrees, or is gone, is printed as stale. A
# reason whose shader is "~" explains every difference whose message holds
# its piece (a whole class, e.g. one refusal message).
# glslangValidator refuses GLSL ES shaders whose #version follows comments;
# such a shader is handed to it again with the #version line moved first
# (the lines after it keep their numbers), so the rest of it is compared.
# usage: scripts/glsl-agreement.sh [build-dir]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
GLSLPP="$BUILD/tools/glslpp/glslpp"
command -v glslangValidator >/dev/null || { echo "glslangValidator is not installed" >&2; exit 1; }
[ -x "$GLSLPP" ] || { echo "no glslpp at $GLSLPP" >&2; exit 1; }
python3 - "$GLSLPP" "$ROOT/tests" "$ROOT/scripts/glsl-agreement-reasons.tsv" <<'PY'
import concurrent.futures, os, re, subprocess, sys, tempfile
glslpp, root, reasons_file = sys.argv[1], sys.argv[2], sys.argv[3]
sides = ("we reject", "glslangValidator rejects")
reasons = {}  # shader -> (side, piece, reason)
classes = {}  # piece -> reason
with open(reasons_file) as f:
    for number, line in enumerate(f, 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.rstrip("\n").split("\t")
        if len(fields) != 4 or fields[1] not in sides or not fields[2]:
            sys.exit("%s:%d: want shader, side, message piece and reason, tab-separated" %
                     (reasons_file, number))
        name, side, piece, reason = fields
        if name == "~":
            classes[piece] = (side, reason)
        else:
            reasons[name] = (side, piece, reason)
stages = (".vert", ".frag", ".comp", ".geom", ".tesc", ".tese")
files = sorted(os.path.join(d, f) for d, _, names in os.walk(root) for f in names
               if f.endswith(stages))
VERSION_NOT_FIRST = "statement must appear first in es-profile shader"

def first_error(text):
    for line in text.splitlines():
        if line.startswith("ERROR:"):
            return line
    return text.strip().splitlines()[-1] if text.strip() else "no message"

def glslang(path):
    theirs = subprocess.run(["glslangValidator", "-d", path], capture_output=True, text=True,
                            errors="replace")
    if VERSION_NOT_FIRST not in theirs.stdout:
        return theirs
    with open(path, errors="replace") as f:
        lines = f.read().split("\n")
    at = next((i for i, l in enumerate(lines) if re.match(r"\s*#\s*version\b", l)), None)
    if not at:
        return theirs
    moved = [lines[at]] + lines[:at] + lines[at + 1:]
    with tempfile.NamedTemporaryFile("w", suffix=os.path.splitext(path)[1]) as copy:
        copy.write("\n".join(moved))
        copy.flush()
        return subprocess.run(["glslangValidator", "-d", copy.name], capture_output=True,
                              text=True, errors="replace")

def verdicts(path):
    ours = subprocess.run([glslpp, "-d", path], capture_output=True, text=True, errors="replace")
    return path, ours, glslang(path)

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
            side, message = sides[0], first_error(ours.stdout)
        else:
            side, message = sides[1], first_error(theirs.stdout + theirs.stderr).rstrip()
        line = "%s: %s: %s" % (name, side, message)
        reason = None
        if name in reasons:
            explained.add(name)
            want_side, piece, text = reasons[name]
            if want_side == side and piece in message:
                reason = text
        else:
            for piece, (want_side, text) in classes.items():
                if want_side == side and piece in message:
                    matched_classes.add(piece)
                    reason = text
                    break
        if reason:
            line += " | " + reason
            explained_lines += 1
        elif name in reasons:
            line += " | NOT the difference its reason names (%s: %s)" % reasons[name][:2]
        differences.append(line)
for line in differences:
    print(line)
for name in sorted(set(reasons) - explained):
    print("stale reason: %s agrees now or is gone" % name)
for piece in sorted(set(classes) - matched_classes):
    print("stale reason: no difference holds \"%s\"" % piece)
agreeing = len(files) - len(differences)
print("agreement %d of %d shaders (%.1f%%)" %
      (agreeing, len(files), 100.0 * agreeing / len(files) if files else 100.0))
print("differences kept with a reason: %d; without one: %d" %
      (explained_lines, len(differences) - explained_lines))
PY

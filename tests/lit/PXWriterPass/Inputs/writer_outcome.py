#!/usr/bin/env python3
"""Runs pxopt on the module read from stdin (with -polyvex-listing added) and
judges how the compile ended:

- written: exit 0 and a listing of at least one record without "problem:"
  lines; the record lines of the listing are printed;
- refused: exit 1 with at least one "error:" message and no sign of a broken
  module; with --seams-only every message must name one of the translations
  the writer does not have yet (printed as "seam: ...");
- anything else (a crash, a refusal without a message, a broken module, a
  structural problem of a record, an unlisted internal error) fails with
  what was seen.

usage: writer_outcome.py [--seams-only] [--timeout S] pxopt [pxopt options]
"""
import re
import subprocess
import sys

# Internal errors of translations that later work brings; any other error
# of the writer is a fault.
SEAMS = [
    r"the intrinsic \S+ is not supported",
    r"the graphics call of ",
    r"the graphics input/output call of ",
    r"work-item value \d+ is not available",
    r"the interface variable \S+ of function \S+ has no register yet",
]
BROKEN = ("Broken module", "LLVM ERROR", "broken module", "PLEASE submit a bug report")


def main(argv):
    seams_only = False
    timeout = 120
    while argv and argv[0].startswith("--"):
        option = argv.pop(0)
        if option == "--seams-only":
            seams_only = True
        elif option == "--timeout":
            timeout = int(argv.pop(0))
        else:
            sys.exit("writer_outcome: unknown option " + option)
    module = sys.stdin.buffer.read()
    try:
        run = subprocess.run(argv + ["-polyvex-listing"], input=module,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        print("hang: pxopt ran longer than %d s" % timeout)
        return 1
    out = run.stdout.decode("utf-8", "replace")
    err = run.stderr.decode("utf-8", "replace")
    if run.returncode < 0 or run.returncode > 1 or any(b in err for b in BROKEN):
        print("crash: exit %d\n%s" % (run.returncode, err))
        return 1
    if run.returncode == 0:
        problems = [l for l in out.splitlines() if "problem:" in l]
        records = [l for l in out.splitlines() if l.startswith("record ")]
        for line in records + problems:
            print(line)
        if not records:
            print("written: but the listing shows no record")
        return 1 if problems or not records else 0
    messages = [l for l in err.splitlines() if l.startswith("error:")]
    if not messages:
        print("refused without a message:\n" + err)
        return 1
    failed = False
    for line in messages:
        if any(re.search(s, line) for s in SEAMS):
            print("seam: " + line)
        elif seams_only:
            print("unexpected: " + line)
            failed = True
        else:
            print("refused: " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

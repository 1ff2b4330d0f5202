#!/usr/bin/env python3
"""Checks the dynamic symbols a shared library defines against the names it
may export: every defined symbol must match one of the allowed patterns, and
every required name must be there.

usage: check_exports.py <library.so> --allow REGEX... [--require NAME...]
"""
import argparse
import re
import subprocess
import sys


def defined_dynamic_symbols(path):
    out = subprocess.run(["nm", "-D", "--extern-only", "--defined-only", path], check=True,
                         capture_output=True, text=True).stdout
    names = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            names.append(parts[2].split("@")[0])
    return sorted(set(names))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("library")
    parser.add_argument("--allow", nargs="+", default=[])
    parser.add_argument("--require", nargs="*", default=[])
    args = parser.parse_args()

    names = defined_dynamic_symbols(args.library)
    allowed = [re.compile(p) for p in args.allow]
    unexpected = [n for n in names if not any(p.fullmatch(n) for p in allowed)]
    missing = [n for n in args.require if n not in names]
    for n in unexpected:
        print(f"unexpected export: {n}")
    for n in missing:
        print(f"missing export: {n}")
    print(f"{len(names)} exported symbols checked")
    return 1 if unexpected or missing else 0


if __name__ == "__main__":
    sys.exit(main())

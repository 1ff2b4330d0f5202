#!/usr/bin/env python3
"""Fails when a binary's dynamic section names an LLVM or clang library.

  check_no_llvm_needed.py <binary>

The GLSL front end links no LLVM, so glslpp starts in a few milliseconds;
a library of LLVM's or clang's among its NEEDED entries (libLLVM-14.so,
libclang-cpp.so.14, ...) would load LLVM with every run.
"""
import re
import subprocess
import sys

FORBIDDEN = re.compile(r"^lib(LLVM|clang)", re.IGNORECASE)


def needed_libraries(binary):
    out = subprocess.run(["readelf", "--dynamic", "--wide", binary], capture_output=True,
                         text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    needed = needed_libraries(sys.argv[1])
    bad = [name for name in needed if FORBIDDEN.match(name)]
    for name in bad:
        print("%s: loads %s" % (sys.argv[1], name))
    if not needed:
        print("%s: no NEEDED entries found (is it a dynamic executable?)" % sys.argv[1])
        return 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""expect_status.py STATUS command...: runs the command and fails unless it
exits with STATUS (lit's shell only tells zero from non-zero). The command's
output passes through."""
import subprocess
import sys

expected = int(sys.argv[1])
status = subprocess.run(sys.argv[2:]).returncode
if status != expected:
    sys.stderr.write("exit status %d, expected %d: %s\n" % (status, expected,
                                                            " ".join(sys.argv[2:])))
    sys.exit(1)

#!/usr/bin/env bash
# bench-expect-status.sh STATUS COMMAND...: runs COMMAND and succeeds only
# when it exits with STATUS, for bench rows whose input must be refused
# (a crash or any other status fails). Its output goes where COMMAND's would.
set -uo pipefail
expected=$1
shift
"$@"
status=$?
if [ "$status" -ne "$expected" ]; then
  echo "bench-expect-status: $1 exited with $status, not $expected" >&2
  exit 1
fi

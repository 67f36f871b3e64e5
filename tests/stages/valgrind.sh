#!/bin/sh
# valgrind's memcheck on a whole run at --frame-ms 100: no error, no leak
# that is certain, and the run ends with "exit 0".
# Usage: valgrind.sh TIC-CAPTURE
set -eu
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
  --track-origins=yes "$1" --hashes --frame-ms 100 >"$out" || status=$?
[ "$status" = 0 ] || { echo "valgrind found errors (exit $status)"; exit 1; }
[ "$(tail -n 1 "$out")" = "exit 0" ] || { echo "the run under valgrind did not end with 'exit 0'"; exit 1; }
echo "valgrind: no errors in a whole run of $(grep -c '^present' "$out") presents"

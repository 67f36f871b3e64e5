#!/usr/bin/env bash
# Whole headless runs at --frame-ms 0 and 100 from each tic-capture given
# (built by other compilers, at other optimisation levels, under the
# sanitizers): each must end with "exit 0" and give the very bytes the
# committed digest names, so all of them give the same bytes.
# Usage: same_runs.sh SOURCE-FOLDER TIC-CAPTURE...
set -euo pipefail
source=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
for ms in 0 100; do
  want=$(awk -v o="--frame-ms $ms" '$1 !~ /^#/ { h = $1; $1 = ""; sub(/^ /, ""); if ($0 == o) print h }' \
    "$source/tests/run/whole_run_hashes.txt")
  [ -n "$want" ] || { echo "no committed digest for --frame-ms $ms"; exit 1; }
  n=0
  before=$bad bad=0
  for capture in "$@"; do
    n=$((n + 1))
    out=$work/$n-$ms.txt
    "$capture" --hashes --frame-ms "$ms" >"$out" || { echo "$capture --hashes --frame-ms $ms exited with $?"; bad=1; continue; }
    if [ "$(tail -n 1 "$out")" != "exit 0" ]; then
      echo "$capture --hashes --frame-ms $ms did not end with 'exit 0'"
      bad=1
    elif [ "$(sha256sum <"$out" | cut -d ' ' -f 1)" != "$want" ]; then
      echo "DIFFERS: $capture --hashes --frame-ms $ms is not the committed run"
      [ $n = 1 ] || cmp "$work/1-$ms.txt" "$out" || true
      bad=1
    fi
  done
  [ $bad = 1 ] || echo "--frame-ms $ms: $(grep -c '^present' "$work/1-$ms.txt") presents, the committed run from all $# builds"
  [ "$before" = 0 ] || bad=1
done
exit $bad

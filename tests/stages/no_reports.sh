#!/bin/sh
# Fails, showing them, when ThreadSanitizer left any report in FOLDER.
# Usage: no_reports.sh FOLDER
set -eu
found=
for report in "$1"/report*; do
  [ -e "$report" ] || continue
  cat "$report"
  found=1
done
[ -z "$found" ] || { echo "ThreadSanitizer reported on tic-capture's threads (reports in $1)"; exit 1; }
echo "no ThreadSanitizer report"

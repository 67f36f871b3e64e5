#!/bin/sh
# Runs a stage when what it needs is there; otherwise says what is missing
# and exits 77, which ctest counts as skipped (SKIP_RETURN_CODE), never as
# passed.
# Usage: need.sh [--tool PROGRAM]... [--tree WHAT=PATH]... -- COMMAND...
#   --tool PROGRAM  PROGRAM must be on PATH
#   --tree WHAT=PATH  PATH must be a configured build tree (WHAT, the cache
#                   variable that gives it, names it in the reason)
set -eu
while [ $# -gt 0 ]; do
  case $1 in
    --tool)
      command -v "$2" >/dev/null 2>&1 || { echo "skipped: no $2 on PATH (scripts/install-packages test)"; exit 77; }
      shift 2 ;;
    --tree)
      what=${2%%=*} path=${2#*=}
      if [ -z "$path" ]; then
        echo "skipped: $what is not set (cmake --preset ci sets it)"
        exit 77
      fi
      [ -f "$path/CMakeCache.txt" ] || { echo "skipped: $what is $path, which holds no build tree (cmake --preset sets it up)"; exit 77; }
      shift 2 ;;
    --) shift; break ;;
    *) echo "need.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
exec "$@"

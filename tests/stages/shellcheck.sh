#!/bin/sh
# Runs shellcheck over every shell script under scripts/ (the files whose #! line
# names sh or bash, and the sourced library) and the stages' own scripts,
# following what they source.
# Usage: shellcheck.sh SOURCE-FOLDER
set -eu
cd "$1"
set --
for file in scripts/* scripts/lib/*.sh tests/stages/*.sh; do
  [ -f "$file" ] || continue
  case $file in
    *.sh) set -- "$@" "$file" ;;
    *) head -n 1 "$file" | grep -Eq '^#!.*[/ ](ba)?sh$' && set -- "$@" "$file" ;;
  esac
done
echo "shellcheck: $# scripts"
exec shellcheck -x "$@"

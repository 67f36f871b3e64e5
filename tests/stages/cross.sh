#!/bin/sh
# The cross tests of a built tree for another machine (ctest -L cross in it,
# under its emulator); skipped with the reason where the emulator is missing
# or cannot run the build here.
# Usage: cross.sh BUILD-TREE
set -eu
build=$1
emulator=$(sed -n 's/^tic_cross_emulator:FILEPATH=//p' "$build/CMakeCache.txt")
if [ ! -x "$emulator" ]; then
  echo "skipped: no qemu-user for the build in $build (qemu-user-static)"
  exit 77
fi
if ! "$emulator" "$build/programs/tic-check-kernels" --list >/dev/null 2>"$build/qemu.txt"; then
  echo "skipped: $emulator cannot run the build here: $(head -n 1 "$build/qemu.txt")"
  exit 77
fi
exec ctest --test-dir "$build" -L '^cross$' --output-on-failure --no-tests=error

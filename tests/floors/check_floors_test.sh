#!/usr/bin/env bash
# scripts/check-floors on scratch copies of the tree: it passes on the tree
# as it is, and fails, naming the line, on an upward include, on an OS header
# in core/, on a backend that includes another backend, and when the listing
# of the sources fails.
# Usage: check_floors_test.sh SOURCE-ROOT
set -uo pipefail
source=${1:?usage: check_floors_test.sh SOURCE-ROOT}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# fresh: a copy of what the check reads, in $scratch/tree.
fresh() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/scripts/lib" "$scratch/tree/cmake"
  cp "$source/scripts/check-floors" "$scratch/tree/scripts/"
  cp "$source/scripts/lib/stages.sh" "$scratch/tree/scripts/lib/"
  cp "$source/cmake/floors.txt" "$scratch/tree/cmake/"
  cp -r "$source/core" "$source/effects" "$source/host" "$source/sequence" "$source/setups" "$source/platform" "$scratch/tree/"
}
# expect CODE TEXT NAME: the check exits CODE and prints TEXT.
expect() {
  local want=$1 text=$2 name=$3 code=0
  "$scratch/tree/scripts/check-floors" >"$scratch/out" 2>&1 || code=$?
  if [ "$code" != "$want" ] || ! grep -qF -- "$text" "$scratch/out"; then
    echo "FAIL: $name: exit $code (expected $want), output:"; sed 's/^/    /' "$scratch/out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}
# plant FILE LINE: LINE added after the first line of FILE.
plant() { sed -i "1a $2" "$scratch/tree/$1" || { echo "FAIL: no $1 to plant in"; exit 1; }; }

fresh
expect 0 "points down" "the tree as it is"

fresh
plant core/random.cpp '#include "host/host.h"'
expect 1 'core/random.cpp:2: includes "host/host.h", which is not on a floor below' "core includes the host"

fresh
plant effects/fire/spark.cpp '#include "sequence/sequence.h"'
expect 1 'effects/fire/spark.cpp:2: includes "sequence/sequence.h"' "an effect includes the sequence"

fresh
plant core/state.cpp '#include <unistd.h>'
expect 1 'core/state.cpp:2: includes the OS header <unistd.h> above the backends' "an OS header in core"

fresh
plant platform/headless/headless_kernel.cpp '#include "platform/sdl/sdl_video.h"'
expect 1 'headless_kernel.cpp:2: includes "platform/sdl/sdl_video.h"' "a backend includes another backend"

fresh
plant platform/headless/headless_kernel.cpp '#include <unistd.h>'
expect 0 "points down" "an OS header in a backend is its business"

fresh
rm -rf "$scratch/tree/effects"
expect 1 "could not list the sources" "the listing fails"

[ "$failures" = 0 ] || { echo "$failures case(s) failed"; exit 1; }

#!/usr/bin/env bats
# scripts/check-floors on scratch copies of the tree: it passes on the tree
# as it is, and fails, naming the line, on an upward include, on an OS header
# in core/, on a backend that includes another backend, and when the listing
# of the sources fails.
# Usage: bats tests/floors/check_floors.bats

# A copy of what the check reads, fresh for each case.
setup() {
  local source=$BATS_TEST_DIRNAME/../..
  tree=$BATS_TEST_TMPDIR/tree
  mkdir -p "$tree/scripts/lib" "$tree/cmake"
  cp "$source/scripts/check-floors" "$tree/scripts/"
  cp "$source/scripts/lib/stages.sh" "$tree/scripts/lib/"
  cp "$source/cmake/floors.txt" "$tree/cmake/"
  cp -r "$source/core" "$source/effects" "$source/host" "$source/sequence" "$source/setups" "$source/platform" "$tree/"
}

# plant FILE LINE: LINE added after the first line of FILE.
plant() {
  [ -f "$tree/$1" ] || { echo "no $1 to plant in"; return 1; }
  sed -i "1a $2" "$tree/$1"
}

# expect CODE TEXT: the check exits CODE and prints TEXT.
expect() {
  run "$tree/scripts/check-floors"
  echo "exit $status (expected $1), output:"
  echo "$output"
  [ "$status" -eq "$1" ]
  grep -qF -- "$2" <<<"$output"
}

@test "the tree as it is" {
  expect 0 "points down"
}

@test "core includes the host" {
  plant core/random.cpp '#include "host/host.h"'
  expect 1 'core/random.cpp:2: includes "host/host.h", which is not on a floor below'
}

@test "an effect includes the sequence" {
  plant effects/fire/spark.cpp '#include "sequence/sequence.h"'
  expect 1 'effects/fire/spark.cpp:2: includes "sequence/sequence.h"'
}

@test "an OS header in core" {
  plant core/state.cpp '#include <unistd.h>'
  expect 1 'core/state.cpp:2: includes the OS header <unistd.h> above the backends'
}

@test "a backend includes another backend" {
  plant platform/headless/headless_kernel.cpp '#include "platform/sdl/sdl_video.h"'
  expect 1 'headless_kernel.cpp:2: includes "platform/sdl/sdl_video.h"'
}

@test "an OS header in a backend is its business" {
  plant platform/headless/headless_kernel.cpp '#include <unistd.h>'
  expect 0 "points down"
}

@test "the listing fails" {
  rm -rf "$tree/effects"
  expect 1 "could not list the sources"
}

#!/usr/bin/env bats
# The presenter's resting wait and its spinning one (TIC_WAIT=spin), side by
# side on the virtual clock: every committed whole run gives its committed
# hash lines and pictures under both, and the run logs (every present's
# ticks, every key) of the two are the same bytes at every --frame-ms from 0
# to 40 (each remainder of the 16 ms tick more than twice), at 100 and 1000,
# and on displays of 50, 60 and 144 Hz.
# Needs TIC_CAPTURE: the tic-capture to run (ctest sets it).

setup() {
  : "${TIC_CAPTURE:?the tic-capture to run}"
}

# committed MODE FILE: every row of tests/run/FILE (digest, options) under
# both waits; every difference named, then the verdict.
committed() {
  local mode=$1 file=$BATS_TEST_DIRNAME/$2 hash options wait got bad=0 rows=0
  while read -r hash options; do
    case $hash in '' | '#'*) continue ;; esac
    rows=$((rows + 1))
    for wait in rest spin; do
      # shellcheck disable=SC2086 # the options are words
      got=$(TIC_WAIT=$wait "$TIC_CAPTURE" "$mode" $options | sha256sum | cut -d ' ' -f 1)
      [ "$got" = "$hash" ] || { echo "DIFFERS: TIC_WAIT=$wait tic-capture $mode $options"; bad=1; }
    done
  done <"$file"
  echo "$rows committed runs under both waits"
  [ "$rows" -gt 0 ] && [ $bad = 0 ]
}

# same_logs OPTIONS...: the run logs of both waits are the same bytes under
# each of the OPTIONS (each one string of words).
same_logs() {
  local options wait bad=0
  for options in "$@"; do
    for wait in rest spin; do
      # shellcheck disable=SC2086
      TIC_WAIT=$wait "$TIC_CAPTURE" --record "$BATS_TEST_TMPDIR/$wait.runlog" $options >/dev/null
    done
    cmp -s "$BATS_TEST_TMPDIR/rest.runlog" "$BATS_TEST_TMPDIR/spin.runlog" ||
      { echo "DIFFERS: the run logs at $options"; bad=1; }
  done
  [ $bad = 0 ]
}

@test "the committed hash lines under both waits" {
  committed --hashes whole_run_hashes.txt
}

@test "the committed pictures under both waits" {
  committed --picture-hashes whole_run_pictures.txt
}

@test "the same run logs at every --frame-ms from 0 to 40, at 100 and at 1000" {
  local runs=() ms
  for ms in $(seq 0 40) 100 1000; do runs+=("--frame-ms $ms"); done
  same_logs "${runs[@]}"
}

@test "the same run logs on displays of 50, 60 and 144 Hz" {
  same_logs "--refresh 50" "--refresh 60" "--refresh 144"
}

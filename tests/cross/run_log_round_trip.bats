#!/usr/bin/env bats
# A run log's round trip on a build for another machine: the run with the
# committed keys, recorded, gives the committed hash lines and pictures; its
# log replays to the same; and, where a build of this machine is given, the
# log is the same bytes as the one that build writes, and each build replays
# the other's log.
# Needs TIC_EMULATOR (the command the build runs under), TIC_CAPTURE (its
# tic-capture) and, for the comparison with this machine, TIC_NATIVE_CAPTURE
# (ctest sets them).

# The committed run with keys, recorded once for every case: its options and
# its two digests, and the log in $BATS_FILE_TMPDIR/here.runlog.
setup_file() {
  : "${TIC_EMULATOR:?the emulator}" "${TIC_CAPTURE:?the tic-capture to test}"
  local runs=$BATS_TEST_DIRNAME/../run row hashes options pictures='' hash rest
  row=$(grep -e ' --key ' "$runs/whole_run_hashes.txt" | head -n 1)
  read -r hashes options <<<"$row"
  while read -r hash rest; do
    [ "$rest" != "$options" ] || pictures=$hash
  done <"$runs/whole_run_pictures.txt"
  if [ -z "$hashes" ] || [ -z "$pictures" ]; then
    echo "no committed run with keys" >&2
    return 1
  fi
  printf '%s\n' "$hashes" >"$BATS_FILE_TMPDIR/hashes"
  printf '%s\n' "$pictures" >"$BATS_FILE_TMPDIR/pictures"
  printf '%s\n' "$options" >"$BATS_FILE_TMPDIR/options"
  # shellcheck disable=SC2086 # the emulator and the options are words
  $TIC_EMULATOR "$TIC_CAPTURE" --hashes --record "$BATS_FILE_TMPDIR/here.runlog" $options |
    sha256sum | cut -d ' ' -f 1 >"$BATS_FILE_TMPDIR/recorded"
}

setup() {
  hashes=$(cat "$BATS_FILE_TMPDIR/hashes")
  pictures=$(cat "$BATS_FILE_TMPDIR/pictures")
  options=$(cat "$BATS_FILE_TMPDIR/options")
  here=$BATS_FILE_TMPDIR/here.runlog
}

# expect WANT COMMAND...: COMMAND's output has the digest WANT.
expect() {
  local want=$1 got
  shift
  got=$("$@" | sha256sum | cut -d ' ' -f 1)
  echo "$*: $got, committed $want"
  [ "$got" = "$want" ]
}

# with_native: TIC_NATIVE_CAPTURE's log of the same run, in native.runlog.
with_native() {
  [ -n "${TIC_NATIVE_CAPTURE:-}" ] || skip "no build of this machine given (TIC_NATIVE_CAPTURE)"
  native=$BATS_FILE_TMPDIR/native.runlog
  if [ ! -e "$native" ]; then
    # shellcheck disable=SC2086
    "$TIC_NATIVE_CAPTURE" --record "$native" $options >/dev/null
  fi
}

@test "the recorded run gives the committed hash lines" {
  echo "recorded: $(cat "$BATS_FILE_TMPDIR/recorded"), committed $hashes"
  [ "$(cat "$BATS_FILE_TMPDIR/recorded")" = "$hashes" ]
}

@test "its replay gives the committed hash lines" {
  # shellcheck disable=SC2086
  expect "$hashes" $TIC_EMULATOR "$TIC_CAPTURE" --hashes --replay "$here"
}

@test "its replay gives the committed pictures" {
  # shellcheck disable=SC2086
  expect "$pictures" $TIC_EMULATOR "$TIC_CAPTURE" --picture-hashes --replay "$here"
}

@test "the log is the bytes this machine's build writes" {
  with_native
  cmp "$native" "$here"
}

@test "this machine's log replayed there" {
  with_native
  # shellcheck disable=SC2086
  expect "$hashes" $TIC_EMULATOR "$TIC_CAPTURE" --hashes --replay "$native"
}

@test "that log replayed here" {
  with_native
  expect "$hashes" "$TIC_NATIVE_CAPTURE" --hashes --replay "$here"
}

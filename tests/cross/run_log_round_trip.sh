#!/usr/bin/env bash
# A run log's round trip on a build for another machine: the run with the
# committed keys, recorded, gives the committed hash lines and pictures; its
# log replays to the same; and, where a build of this machine is given, the
# log is the same bytes as the one that build writes, and each build replays
# the other's log.
# Usage: run_log_round_trip.sh SOURCE-DIR EMULATOR CAPTURE [NATIVE-CAPTURE]
set -euo pipefail
source=$1 emulator=$2 capture=$3 native=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The committed run with keys: its options and its two digests.
row=$(grep -e ' --key ' "$source/tests/run/whole_run_hashes.txt" | head -n 1)
read -r hashes options <<<"$row"
pictures=
while read -r hash rest; do
  [ "$rest" != "$options" ] || pictures=$hash
done <"$source/tests/run/whole_run_pictures.txt"
if [ -z "$hashes" ] || [ -z "$pictures" ]; then
  echo "no committed run with keys" >&2
  exit 1
fi

digest() { "$@" | sha256sum | cut -d ' ' -f 1; }
expect() {
  local what=$1 want=$2; shift 2
  local got
  got=$(digest "$@")
  [ "$got" = "$want" ] || { echo "DIFFERS: $what: $got, not $want" >&2; exit 1; }
  echo "$what: as committed"
}

# shellcheck disable=SC2086 # the options are words
expect "recorded run, hash lines" "$hashes" "$emulator" "$capture" --hashes --record "$work/here.runlog" $options
expect "its replay, hash lines" "$hashes" "$emulator" "$capture" --hashes --replay "$work/here.runlog"
expect "its replay, pictures" "$pictures" "$emulator" "$capture" --picture-hashes --replay "$work/here.runlog"

if [ -n "$native" ]; then
  # shellcheck disable=SC2086
  "$native" --record "$work/native.runlog" $options >/dev/null
  cmp "$work/native.runlog" "$work/here.runlog" || { echo "the logs of the two machines differ" >&2; exit 1; }
  echo "the log is the bytes this machine's build writes"
  expect "this machine's log replayed there" "$hashes" "$emulator" "$capture" --hashes --replay "$work/native.runlog"
  expect "that log replayed here" "$hashes" "$native" --hashes --replay "$work/here.runlog"
fi

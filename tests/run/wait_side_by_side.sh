#!/usr/bin/env bash
# The presenter's resting wait and its spinning one (TIC_WAIT=spin), side by
# side on the virtual clock: every committed whole run gives its committed
# hash lines and pictures under both, and the run logs (every present's
# ticks, every key) of the two are the same bytes at every --frame-ms from 0
# to 40 (each remainder of the 16 ms tick more than twice), at 100 and 1000,
# and on displays of 50, 60 and 144 Hz.
# Usage: wait_side_by_side.sh SOURCE-DIR TIC-CAPTURE
set -euo pipefail
source=$1 capture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0

for pair in "--hashes whole_run_hashes.txt" "--picture-hashes whole_run_pictures.txt"; do
  read -r mode file <<<"$pair"
  while read -r hash options; do
    case $hash in '' | '#'*) continue ;; esac
    for wait in rest spin; do
      # shellcheck disable=SC2086 # the options are words
      got=$(TIC_WAIT=$wait "$capture" "$mode" $options | sha256sum | cut -d ' ' -f 1)
      [ "$got" = "$hash" ] || { echo "DIFFERS: TIC_WAIT=$wait tic-capture $mode $options" >&2; bad=1; }
    done
  done <"$source/tests/run/$file"
done

runs=()
for ms in $(seq 0 40) 100 1000; do runs+=("--frame-ms $ms"); done
for hz in 50 60 144; do runs+=("--refresh $hz"); done
for options in "${runs[@]}"; do
  for wait in rest spin; do
    # shellcheck disable=SC2086
    TIC_WAIT=$wait "$capture" --record "$work/$wait.runlog" $options >/dev/null
  done
  cmp -s "$work/rest.runlog" "$work/spin.runlog" || { echo "DIFFERS: the run logs at $options" >&2; bad=1; }
done
[ $bad = 0 ] || exit 1
echo "both waits: the committed runs as committed, the same logs at ${#runs[@]} settings"

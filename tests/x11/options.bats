#!/usr/bin/env bats
# The options of tic-demo and tic-saver, with no display: --help and
# --version print and exit 0; anything else is one line naming it, exit 2
# (exit 1 for a run log that cannot be opened, which is checked before the
# window is made).
# Needs TIC_DEMO and TIC_SAVER: the programs (ctest sets them).

setup() {
  : "${TIC_DEMO:?the tic-demo to test}" "${TIC_SAVER:?the tic-saver to test}"
}

# option PROGRAM CODE STDOUT-REGEX STDERR-REGEX ARGS...: PROGRAM ARGS exits
# CODE, its stdout matches STDOUT-REGEX, and its stderr is nothing (an empty
# STDERR-REGEX) or one line matching STDERR-REGEX.
option() {
  local program=$1 code=$2 out_re=$3 err_re=$4 got=0
  shift 4
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$@" >"$BATS_TEST_TMPDIR/out" 2>"$BATS_TEST_TMPDIR/err" || got=$?
  local out err
  out=$(cat "$BATS_TEST_TMPDIR/out") err=$(cat "$BATS_TEST_TMPDIR/err")
  printf '%s %.200s\nexit %s (expected %s)\nstdout:\n%s\nstderr:\n%s\n' "$(basename "$program")" "$*" "$got" "$code" "$out" "$err"
  [ "$got" -eq "$code" ]
  printf '%s\n' "$out" | grep -Eq "$out_re"
  if [ -z "$err_re" ]; then
    [ -z "$err" ]
  else
    [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ]
    printf '%s\n' "$err" | grep -Eq "$err_re"
  fi
}

long=$(printf 'x%.0s' $(seq 5000))

@test "tic-demo --help" {
  option "$TIC_DEMO" 0 '^usage: tic-demo .*--fullscreen' '' --help
}
@test "tic-demo --version" {
  option "$TIC_DEMO" 0 '^tic-demo \(tic\) [0-9]+\.[0-9]+' '' --version
}
@test "tic-demo: an unknown option" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: unknown argument "--bogus" ' --bogus
}
@test "tic-demo: a stray word" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: unknown argument "now" ' --fullscreen now
}
@test "tic-demo: a long argument is shortened in the line, the reason kept" {
  option "$TIC_DEMO" 2 '^$' "^tic-demo: unknown argument \"--x{78}…\" \(tic-demo --help lists the options\)\$" "--$long"
}
@test "tic-demo: --fullscreen twice" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: given twice: "--fullscreen" ' --fullscreen --fullscreen
}
@test "tic-demo: --record without a file" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: no value after "--record" ' --record
}
@test "tic-demo: --record with an empty name" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: no file name after "--record" ' --record ''
}
@test "tic-demo: --record twice" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: given twice: "--record" ' --record "$BATS_TEST_TMPDIR/a.txt" --record "$BATS_TEST_TMPDIR/b.txt"
}
@test "tic-demo: a run log that cannot be written is an output error, exit 1" {
  option "$TIC_DEMO" 1 '^$' \
    "^tic-demo: cannot write the run log $BATS_TEST_TMPDIR/no/such/folder.txt: No such file or directory\$" \
    --record "$BATS_TEST_TMPDIR/no/such/folder.txt"
}
@test "tic-demo: a run log's name too long" {
  option "$TIC_DEMO" 1 '^$' '^tic-demo: cannot write the run log /x{79}…: File name too long$' --record "/$long/run.txt"
}
@test "tic-demo: --scale 0" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: --scale takes a whole number from 1 to 99, not "0" ' --scale 0
}
@test "tic-demo: --scale with a word" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: --scale takes a whole number from 1 to 99, not "big" ' --scale big
}
@test "tic-demo: --scene 7" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: --scene takes a scene number from 1 to 6, not "7" ' --scene 7
}
@test "tic-demo: --scene without a value" {
  option "$TIC_DEMO" 2 '^$' '^tic-demo: no value after "--scene" ' --scene
}
@test "tic-saver --help" {
  option "$TIC_SAVER" 0 '^usage: tic-saver .*--window-id' '' --help
}
@test "tic-saver --version" {
  option "$TIC_SAVER" 0 '^tic-saver \(tic\) [0-9]+\.[0-9]+' '' --version
}
@test "tic-saver: an unknown option" {
  option "$TIC_SAVER" 2 '^$' '^tic-saver: unknown argument "--fullscreen" ' --fullscreen
}
@test "tic-saver: --window-id not a number" {
  option "$TIC_SAVER" 2 '^$' '^tic-saver: --window-id takes an X window id, not "12x" ' --window-id 12x
}
@test "tic-saver: --window-id 0" {
  option "$TIC_SAVER" 2 '^$' '^tic-saver: --window-id takes an X window id, not "0" ' --window-id 0
}
@test "tic-saver: --window-id past 32 bits" {
  option "$TIC_SAVER" 2 '^$' '^tic-saver: --window-id takes an X window id, not "0x100000000" ' --window-id 0x100000000
}
@test "tic-saver: --window-id without a value" {
  option "$TIC_SAVER" 2 '^$' '^tic-saver: no value after "--window-id" ' --window-id
}
@test "tic-saver: XSCREENSAVER_WINDOW not a window id" {
  XSCREENSAVER_WINDOW=junk option "$TIC_SAVER" 2 '^$' '^tic-saver: XSCREENSAVER_WINDOW holds no X window id: "junk" '
}

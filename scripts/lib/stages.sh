# shellcheck shell=bash
# The stages and failures of our test scripts, written once. Source it:
#   . "$(dirname "$0")/lib/stages.sh"
# stage NAME   begins a stage: a heading with the time of day; the stage
#              before it is timed (stageTimes prints the table)
# step NAME    a smaller heading inside a stage
# fail TEXT    one line on stderr naming what failed, then exit 1
# stageTimes   the time each finished stage took, one line each

stageNames=()
stageSeconds=()
stage() {
  stageClose
  stageCurrent=$1
  stageStarted=$SECONDS
  printf '\n=== %s (%s)\n' "$1" "$(date +%T)"
}
stageClose() {
  if [ -n "${stageCurrent:-}" ]; then
    stageNames+=("$stageCurrent")
    stageSeconds+=($((SECONDS - stageStarted)))
  fi
  stageCurrent=
}
step() { printf -- '--- %s\n' "$*"; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
stageTimes() {
  stageClose
  local i
  for i in "${!stageNames[@]}"; do
    printf '%5d s  %s\n' "${stageSeconds[$i]}" "${stageNames[$i]}"
  done
}

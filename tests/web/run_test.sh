#!/usr/bin/env bash
# scripts/run's command line: its usage line, arguments in any order, --host
# and --port handed to the page's server, a build folder where the caller
# stands. The build tools and node are stand-ins that write down how they
# were called.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
for tool in cmake node; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$fake" >"$fake/$tool"
done
printf '#!/bin/sh\n"$@"\n' >"$fake/emcmake"
chmod +x "$fake"/*
failures=0
check() {  # check WHAT EXPECTED-EXIT ARGS...
  local what=$1 want=$2 code=0
  shift 2
  rm -f "$fake/calls"
  (cd "$fake" && PATH=$fake:$PATH DISPLAY= WAYLAND_DISPLAY= "$repo/scripts/run" "$@") >"$fake/out" 2>&1 || code=$?
  if [ "$code" = "$want" ] && eval "$what"; then
    echo "ok    scripts/run $*: exit $code"
  else
    echo "FAIL  scripts/run $*: exit $code (wanted $want; check: $what)"
    sed 's/^/      /' "$fake/out" "$fake/calls" 2>/dev/null || true
    failures=$((failures + 1))
  fi
}
served() { grep -qx "node programs/web/serve.mjs $*" "$fake/calls"; }
built() { grep -Eq "^cmake --preset [a-z0-9-]+ -B $1( |\$)" "$fake/calls"; }
check 'grep -q "^usage: scripts/run" "$fake/out"' 0 --help
check 'grep -q "^usage: scripts/run" "$fake/out" && [ ! -e "$fake/calls" ]' 2 --bogus
check 'grep -q "one build folder only" "$fake/out" && [ ! -e "$fake/calls" ]' 2 a b
check 'grep -q "needs a value" "$fake/out"' 2 --web --host
check 'grep -q "is for --web" "$fake/out" && [ ! -e "$fake/calls" ]' 2 --host 0.0.0.0
check 'built "$fake/mine" && served "$fake/mine/web"' 0 mine --web
check 'built "$fake/mine" && served "$fake/mine/web"' 0 --web mine
check 'built build-web && served build-web/web --host 0.0.0.0' 0 --web --host 0.0.0.0
check 'served "$fake/mine/web" --port 8123 --host ::' 0 --port 8123 --host :: mine --web
# Without a display: the video's build (its tic-capture is a stand-in's, absent).
check 'built "$fake/mine" && grep -q "^cmake --build $fake/mine .*--target tic-capture" "$fake/calls"' 127 mine
[ "$failures" = 0 ] && echo "scripts/run test: passed" || { echo "scripts/run test: $failures failed"; exit 1; }

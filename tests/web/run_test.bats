#!/usr/bin/env bats
# scripts/run's command line: its usage line, arguments in any order, --host
# and --port handed to the page's server, a build folder where the caller
# stands. The build tools and node are stand-ins that write down how they
# were called.

setup() {
  repo=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
  fake=$BATS_TEST_TMPDIR/fake
  mkdir -p "$fake"
  for tool in cmake node; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$fake" >"$fake/$tool"
  done
  printf '#!/bin/sh\n"$@"\n' >"$fake/emcmake"
  chmod +x "$fake"/*
}

# scripts/run ARGS... from the stand-ins' folder, with no display; shows what
# it said and what it called.
run_script() {
  status=0
  output=$(cd "$fake" && PATH=$fake:$PATH DISPLAY='' WAYLAND_DISPLAY='' "$repo/scripts/run" "$@" 2>&1) || status=$?
  printf 'exit %s, output:\n%s\ncalls:\n' "$status" "$output"
  cat "$fake/calls" 2>/dev/null || echo '(none)'
}
served() { grep -qx "node programs/web/serve.mjs $*" "$fake/calls"; }
built() { grep -Eq "^cmake --preset [a-z0-9-]+ -B $1( |\$)" "$fake/calls"; }
nothing_called() { [ ! -e "$fake/calls" ]; }

@test "--help: the usage line, exit 0" {
  run_script --help
  [ "$status" -eq 0 ]
  grep -q "^usage: scripts/run" <<<"$output"
}

@test "an unknown option: the usage line, exit 2, nothing built" {
  run_script --bogus
  [ "$status" -eq 2 ]
  grep -q "^usage: scripts/run" <<<"$output"
  nothing_called
}

@test "two build folders: exit 2, nothing built" {
  run_script a b
  [ "$status" -eq 2 ]
  grep -q "one build folder only" <<<"$output"
  nothing_called
}

@test "--host without a value: exit 2" {
  run_script --web --host
  [ "$status" -eq 2 ]
  grep -q "needs a value" <<<"$output"
}

@test "--host without --web: exit 2, nothing built" {
  run_script --host 0.0.0.0
  [ "$status" -eq 2 ]
  grep -q "is for --web" <<<"$output"
  nothing_called
}

@test "a build folder, then --web: built and served where the caller stands" {
  run_script mine --web
  [ "$status" -eq 0 ]
  built "$fake/mine"
  served "$fake/mine/web"
}

@test "--web, then a build folder: the same" {
  run_script --web mine
  [ "$status" -eq 0 ]
  built "$fake/mine"
  served "$fake/mine/web"
}

@test "--web --host: the default folder, the host handed to the server" {
  run_script --web --host 0.0.0.0
  [ "$status" -eq 0 ]
  built build-web
  served build-web/web --host 0.0.0.0
}

@test "--port and --host in any order, handed to the server" {
  run_script --port 8123 --host :: mine --web
  [ "$status" -eq 0 ]
  served "$fake/mine/web" --port 8123 --host ::
}

@test "without a display: the video's build (its tic-capture, a stand-in's, is absent)" {
  run_script mine
  [ "$status" -eq 127 ]
  built "$fake/mine"
  grep -q "^cmake --build $fake/mine .*--target tic-capture" "$fake/calls"
}

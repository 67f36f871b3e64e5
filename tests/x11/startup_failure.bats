#!/usr/bin/env bats
# tic-demo and tic-saver refusing to start: no display, an unreachable one,
# a driver that shows nothing, a missing Wayland display, a broken OpenGL
# driver, a bad TIC_VSYNC, a scale larger than the screen, a screensaver
# window that is not there. The rows that need a working X display share one
# Xvfb of 1920 x 1080 on a display it picks itself.
# Needs TIC_DEMO and TIC_SAVER: the programs (ctest sets them), and Xvfb, xwd.

setup_file() {
  : "${TIC_DEMO:?the tic-demo to test}" "${TIC_SAVER:?the tic-saver to test}"
  local number=$BATS_FILE_TMPDIR/display log=$BATS_FILE_TMPDIR/xvfb.log
  : >"$number"
  # -displayfd: free displays are claimed atomically, so no test lands on
  # another's server. fd 3 closed: bats waits for it.
  Xvfb -displayfd 4 -screen 0 1920x1080x24 -noreset -nolisten tcp 4>"$number" >"$log" 2>&1 3>&- &
  echo $! >"$BATS_FILE_TMPDIR/xvfb.pid"
  local tries=0
  while [ ! -s "$number" ] || ! DISPLAY=":$(cat "$number")" xwd -root -silent >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$(cat "$BATS_FILE_TMPDIR/xvfb.pid")" 2>/dev/null; then
      echo "Xvfb did not start:" >&2
      cat "$log" >&2
      return 1
    fi
    sleep 0.1
  done
}

teardown_file() {
  local pid
  pid=$(cat "$BATS_FILE_TMPDIR/xvfb.pid" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
}

setup() {
  display=:$(tr -d '\n' <"$BATS_FILE_TMPDIR/display")
}

# refused PROGRAM LINE ENV...: PROGRAM, run with the environment changed as
# env(1) would, refuses to start: exit code 1, nothing on stdout, and on
# stderr one line "PROGRAM: ..." matching the extended regular expression
# LINE, last. Only the OpenGL driver may say more, in lines of its own
# ("libGL ..."); Xlib's report of an error, or any other library's, fails.
refused() {
  local program=$1 line=$2 out=$BATS_TEST_TMPDIR/out err=$BATS_TEST_TMPDIR/err code=0 who
  shift 2
  who=$(basename "$program")
  env "$@" timeout 60 "$program" >"$out" 2>"$err" || code=$?
  echo "exit $code, stderr:"
  cat "$err"
  [ "$code" -eq 1 ] || { echo "exit code $code, expected 1"; return 1; }
  if [ "$(grep -c "^$who: " "$err")" -ne 1 ] || ! tail -n 1 "$err" | grep -Eq "^$who: $line\$"; then
    echo "expected the last line of stderr to be the one line '$who: $line'"
    return 1
  fi
  ! grep -v "^$who: " "$err" | grep -qv '^libGL' ||
    { echo "lines on stderr besides ours and the OpenGL driver's"; return 1; }
  [ ! -s "$out" ] || { echo "something on stdout:"; cat "$out"; return 1; }
}

nodisplay='cannot create the window: no display'
wayland='cannot create the window: no display \(the Wayland display "[^"]*" cannot be reached: '
vsync_line() {
  echo "cannot create the window: TIC_VSYNC is \"$1\": it must be 0 \\(no vertical sync\\) or 1 \\(vertical sync\\)"
}

@test "no display" {
  refused "$TIC_DEMO" "$nodisplay \(neither DISPLAY nor WAYLAND_DISPLAY is set\)" \
    -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
}

@test "an empty display" {
  refused "$TIC_DEMO" "$nodisplay \(neither DISPLAY nor WAYLAND_DISPLAY is set\)" \
    -u SDL_VIDEODRIVER DISPLAY= WAYLAND_DISPLAY=
}

@test "a display nobody serves" {
  # The last of :900..:999 without a server.
  local n free=
  for n in $(seq 999 -1 900); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      free=$n
      break
    fi
  done
  [ -n "$free" ] || { echo "every display from :900 to :999 is served"; false; }
  refused "$TIC_DEMO" "$nodisplay \(the X display \":$free\" cannot be opened; SDL: .*\)" \
    -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$free"
}

@test "the dummy driver shows nothing" {
  refused "$TIC_DEMO" "$nodisplay \(the SDL video driver \"dummy\" shows no window\)" \
    -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy
}

@test "a Wayland display named but not there, and no X display" {
  local runtime=$BATS_TEST_TMPDIR/runtime
  mkdir -p "$runtime"
  touch "$runtime/not-a-socket"
  refused "$TIC_DEMO" "${wayland}XDG_RUNTIME_DIR is not set\)" \
    -u DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-bogus
  refused "$TIC_DEMO" "$wayland$runtime/wayland-bogus: No such file or directory\)" \
    -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-bogus
  refused "$TIC_DEMO" "$wayland$runtime/not-a-socket: Connection refused\)" \
    -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=not-a-socket
  refused "$TIC_DEMO" "$wayland$runtime/wayland-0: No such file or directory\)" \
    -u DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR WAYLAND_DISPLAY="$runtime/wayland-0"
}

@test "the offscreen driver shows nothing, on a working display" {
  refused "$TIC_DEMO" "$nodisplay \(the SDL video driver \"offscreen\" shows no window\)" \
    -u WAYLAND_DISPLAY DISPLAY="$display" SDL_VIDEODRIVER=offscreen
}

@test "OpenGL drivers that cannot be loaded: the X error is named in the one line" {
  local context='cannot create the OpenGL rendering context: .*Bad[A-Za-z]+ \(.+\).*'
  refused "$TIC_DEMO" "$context" \
    -u WAYLAND_DISPLAY DISPLAY="$display" SDL_VIDEODRIVER=x11 LIBGL_DRIVERS_PATH=/nonexistent
  refused "$TIC_DEMO" "$context" \
    -u WAYLAND_DISPLAY DISPLAY="$display" SDL_VIDEODRIVER=x11 GALLIUM_DRIVER=bogus
}

@test "a scale past the work area: one line, exit 2" {
  # 320 x 6 by 200 x 6 = 1920 x 1200 does not fit 1920 x 1080.
  local code=0 err
  err=$(env -u WAYLAND_DISPLAY DISPLAY="$display" SDL_VIDEODRIVER=x11 timeout 60 "$TIC_DEMO" --scale 6 2>&1 >/dev/null) || code=$?
  printf 'exit %s, stderr:\n%s\n' "$code" "$err"
  [ "$code" -eq 2 ]
  [ "$err" = "tic-demo: a window of 1920 x 1200 (scale 6) is larger than the screen's work area of 1920 x 1080" ]
}

@test "TIC_VSYNC neither 0 nor 1" {
  local vsync
  for vsync in yes 10 01 ' 1'; do
    echo "TIC_VSYNC=\"$vsync\":"
    refused "$TIC_DEMO" "$(vsync_line "$vsync")" \
      -u WAYLAND_DISPLAY DISPLAY="$display" SDL_VIDEODRIVER=x11 TIC_VSYNC="$vsync"
  done
}

@test "a long TIC_VSYNC is shortened in the line, the reason kept" {
  refused "$TIC_DEMO" "$(vsync_line 'y{80}…')" \
    -u WAYLAND_DISPLAY DISPLAY="$display" SDL_VIDEODRIVER=x11 TIC_VSYNC="$(printf 'y%.0s' $(seq 100000))"
}

@test "tic-saver given a window that is not there" {
  refused "$TIC_SAVER" 'cannot create the window: no window 0x1234567 on the display' \
    -u WAYLAND_DISPLAY DISPLAY="$display" XSCREENSAVER_WINDOW=0x1234567
}

@test "tic-saver with no display" {
  refused "$TIC_SAVER" 'cannot create the window: no display \(DISPLAY is not set\)' \
    -u DISPLAY -u WAYLAND_DISPLAY XSCREENSAVER_WINDOW=0x1234567
}

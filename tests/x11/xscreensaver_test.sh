#!/usr/bin/env bash
# XScreenSaver itself runs tic-saver: its daemon on $DISPLAY, with a
# ~/.xscreensaver that lists tic-saver as its one hack, is told to blank the
# screen; it must start tic-saver in its own window (XSCREENSAVER_WINDOW in
# the hack's environment), which presents frames; told to stop, it sends the
# hack SIGTERM, and the hack must be gone at once. The run log the hack
# recorded (cut by the signal) must replay.
# XScreenSaver starts no hack as root, so the daemon runs as nobody.
# Usage: tests/x11/xscreensaver_test.sh TIC-SAVER TIC-CAPTURE [VISUAL]
#   VISUAL: what goes before the hack's command in the programs setting,
#   "GL:" for the OpenGL visual XScreenSaver picks (default: none, the
#   screen's default visual)
set -uo pipefail
saver=$(realpath "$1") capture=$(realpath "$2") visual=${3:+$3 }
fail() { echo "FAIL: $*"; exit 1; }
for tool in xscreensaver xscreensaver-command setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (package xscreensaver)"
done
# In /tmp, not $TMPDIR: nobody has to reach it.
home=$(mktemp -d /tmp/tic-xscreensaver.XXXXXX)
chmod 755 "$home"
log=$home/run.log
cat >"$home/.xscreensaver" <<END
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
splash:		False
fade:		False
unfade:		False
programs:	${visual}tic-saver --root --record $log  \\n\\

END
# A copy of the hack where nobody can run it (the build tree may be in a
# folder closed to other users, as /root is).
mkdir "$home/bin"
cp "$saver" "$home/bin/tic-saver"
chown -R nobody "$home"
nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups
  env -i HOME="$home" DISPLAY="$DISPLAY" PATH="$home/bin:/usr/bin:/bin")
asNobody() { "${nobody[@]}" "$@"; }
daemon=
cleanup() {
  if [ -z "$daemon" ]; then rm -rf "$home"; return; fi
  asNobody xscreensaver-command -exit >/dev/null 2>&1
  sleep 0.5
  kill "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
# Stopped from outside (the test's time limit), it still tidies up.
trap 'exit 1' TERM INT
# Started straight, not through the function: $! is then the daemon itself.
"${nobody[@]}" xscreensaver -no-splash >"$home/xscreensaver.log" 2>&1 &
daemon=$!
for _ in $(seq 100); do
  asNobody xscreensaver-command -version >/dev/null 2>&1 && break
  kill -0 "$daemon" 2>/dev/null || fail "xscreensaver ended: $(cat "$home/xscreensaver.log")"
  sleep 0.1
done
echo "xscreensaver $(asNobody xscreensaver-command -version 2>&1 | awk '{ print $NF }') running as nobody, its hack: ${visual}tic-saver"
asNobody xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate failed"
# The process of that name that this test's XScreenSaver started (its
# environment holds this test's HOME: other tests may run a tic-saver at the
# same time), read without a command per process: the machine may run many.
processNamed() {  # name: its pid, or nothing
  local process comm
  for process in /proc/[0-9]*; do
    comm=
    read -r comm 2>/dev/null <"$process/comm" || continue
    [ "$comm" = "$1" ] || continue
    if tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qxF "HOME=$home"; then
      echo "${process#/proc/}"
      return
    fi
  done
}
hack=
for _ in $(seq 300); do
  hack=$(processNamed tic-saver)
  [ -n "$hack" ] && grep -q '^present ' "$log" 2>/dev/null && break
  sleep 0.1
done
[ -n "$hack" ] || fail "XScreenSaver started no tic-saver (its log: $(tail -n 5 "$home/xscreensaver.log"))"
grep -q '^present ' "$log" 2>/dev/null || fail "tic-saver (pid $hack) presented nothing"
window=$(tr '\0' '\n' <"/proc/$hack/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
[ -n "$window" ] || fail "tic-saver was started without XSCREENSAVER_WINDOW"
echo "XScreenSaver started tic-saver (pid $hack) in its window $window; it presents"
sleep 1
deactivate() {
  began=$(date +%s.%N)
  asNobody xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate failed"
}
since() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'; }
# The daemon's own word on whether it still blanks the screen.
blanked() { asNobody xscreensaver-command -time 2>/dev/null | grep -q 'screen blanked since'; }
stillThere() { local comm=; read -r comm 2>/dev/null <"/proc/$hack/comm"; [ "$comm" = tic-saver ]; }
first=$(date +%s.%N) again=0 unblanked=
deactivate
while stillThere; do
  # A deactivation the daemon let pass (the screen still blanked two
  # seconds on, as it can be under load; it unblanks and signals the hack
  # within about 1.5 s otherwise) is sent again; one it took while the hack
  # runs on is the hack's fault.
  if [ -z "$unblanked" ] && awk -v t="$(since "$began")" 'BEGIN { exit !(t > 2) }'; then
    if blanked; then
      [ "$again" -lt 5 ] || fail "XScreenSaver still blanks the screen after $again more deactivations ($(since "$first") s)"
      again=$((again + 1))
      deactivate
    else
      unblanked=1
    fi
  fi
  awk -v t="$(since "$began")" 'BEGIN { exit !(t > 10) }' &&
    fail "tic-saver still runs 10 s after the deactivation (XScreenSaver's log: $(tail -n 5 "$home/xscreensaver.log"))"
  sleep 0.05
done
took=$(since "$began")
[ "$again" = 0 ] || echo "XScreenSaver let $again deactivation(s) pass with the screen blanked; the one it took came $(since "$first") s after the first"
# XScreenSaver's own part comes first (it unblanks, then signals the hack).
awk -v t="$took" 'BEGIN { exit !(t <= 3) }' || fail "tic-saver was gone $took s after the deactivation, not within 3 s"
echo "tic-saver gone $took s after xscreensaver-command -deactivate"
presents=$(grep -c '^present ' "$log")
"$capture" --quiet --replay "$log" --hashes >"$home/replay.txt" 2>"$home/replay.err" ||
  fail "tic-capture cannot replay the hack's log: $(cat "$home/replay.err")"
echo "its run log ($presents presents, cut by the signal) replays"

#!/bin/sh
# loadgen's self-check: its own checks of the histogram, the prompt and token detection and
# the matching of answers, then the echo server on a free port and two short raw runs against
# it, closed loop and at a fixed rate, whose answers are matched by their tokens as in the
# game. It passes when every run ends without errors or unexpected disconnects; the figures
# are printed, not judged.
#
#   tools/loadgen/selfcheck.sh [LOADGEN]     (default: build/bin/loadgen)
set -eu
loadgen=${1:-build/bin/loadgen}
work=$(mktemp -d)
echo_pid=
cleanup() {
  if [ -n "$echo_pid" ]; then
    kill "$echo_pid" 2>/dev/null || true
    wait "$echo_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

"$loadgen" --self-test

"$loadgen" --echo-server 0 --threads 2 >"$work/echo" &
echo_pid=$!
port=
while [ -z "$port" ]; do
  if ! kill -0 "$echo_pid" 2>/dev/null; then
    echo "selfcheck: the echo server did not start" >&2
    exit 1
  fi
  port=$(sed -n 's/^echo_port: //p' "$work/echo")
  [ -n "$port" ] || sleep 0.1
done

echo "== closed loop: 50 connections for 2 s"
"$loadgen" --raw --port "$port" --connections 50 --closed-loop --threads 2 --warmup 0.5 \
  --duration 2
echo "== open loop: 200 connections, 100 commands a second each (Poisson), for 2 s"
"$loadgen" --raw --port "$port" --connections 200 --rate 100 --poisson --threads 2 \
  --warmup 0.5 --duration 2
echo "selfcheck: ok"

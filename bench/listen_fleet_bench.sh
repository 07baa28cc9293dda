#!/usr/bin/env bash
# By hand, not in the tests: ROOMS listeners (default 50), each fed EVENTS sounds (default 6) from its own
# recording (and, given LEVELS, publishing its patterns' levels every LEVELS seconds, down to one block), on one Mosquitto broker of this machine, for the figures in docs/many-rooms.md. It runs the fleet
# test's rig (tests/listen/listen_fleet_test.cpp: every event once, the killed room offline by its last will)
# at that size with the given listener, so run it with the release build's orvanne-listen; the rig itself comes
# from the test build. It prints the figures as JSON (latency from a sound's end to its message at the
# subscriber, median and worst; the listeners' and the broker's CPU; the load average before and after) and
# keeps them in fleet-figures.json in the working directory.
#
#   bench/listen_fleet_bench.sh LISTEN_TESTS ORVANNE_LISTEN [ROOMS [EVENTS [LEVELS]]]
#   e.g. bench/listen_fleet_bench.sh build/test/tests/listen/listen_tests build/release/src/listen/orvanne-listen
set -euo pipefail

tests_binary=$(readlink -f "$1") listen_binary=$(readlink -f "$2") rooms=${3:-50} events=${4:-6} levels=${5:-}
report=$PWD/fleet-figures.json
# Fifty listeners and the rig's reading of their /proc entries want a few more descriptors than the default.
ulimit -n 4096 2>/dev/null || true
ORVANNE_FLEET_ROOMS=$rooms ORVANNE_FLEET_EVENTS=$events ORVANNE_FLEET_PROGRAM=$listen_binary ORVANNE_FLEET_LEVELS=$levels \
  ORVANNE_FLEET_REPORT=$report ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  "$tests_binary" --gtest_filter='ListenFleet.*'
echo "figures in $report"

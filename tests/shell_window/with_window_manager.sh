#!/usr/bin/env bash
# Runs a program on the current display with a window manager beside it, ended by its id when the
# program ends.
set -euo pipefail
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; wait "$manager" 2>/dev/null || true' EXIT
status=0
"$@" || status=$?
exit "$status"

#!/usr/bin/env bash
# Runs a program on an X server of its own, inside a session bus of its own with an unlocked
# keyring, so that a studio started by a test shows its window nowhere and reaches no keyring of
# the person who runs the tests.
#
#   run_on_private_display.sh PROGRAM [ARGS...]
#
# Listing a test program's tests starts nothing, so it runs without either.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done
# The studio's window is 1440 by 900; the screen leaves room beside it for another program's.
exec "$here/../vault/private_keyring_session.sh" --keyring \
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"

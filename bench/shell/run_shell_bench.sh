#!/usr/bin/env bash
# Runs the shell benchmarks of a built tree on a private display and bus, one after the other,
# and prints their figures side by side: the studio against the bare web view, the image gate
# alone, the size of the pixels, or a dialog's frames with its backdrop blurred and not. Nothing
# here is a test; the goals are printed beside the ratios.
#
#   bench/shell/run_shell_bench.sh [BUILD_DIR]   (default $LUMACREST_BUILD_DIR, else build/)
#
# The build must be a plain one with LUMACREST_TEST_BUILD=ON, as scripts/test makes it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${1:-${LUMACREST_BUILD_DIR:-$here/build}}"
programs=(shell_round_trip_bench shell_image_import_bench shell_startup_memory_bench shell_clipboard_copy_bench
  shell_dialog_frames_bench shell_cover_memory_bench)
for program in "${programs[@]}"; do
  if [ ! -x "$build_dir/bench/shell/$program" ]; then
    echo "run_shell_bench: $build_dir/bench/shell/$program is missing; build with -DLUMACREST_TEST_BUILD=ON" >&2
    exit 1
  fi
done
status=0
for program in "${programs[@]}"; do
  "$here/tests/e2e/run_on_private_display.sh" "$build_dir/bench/shell/$program" || status=$?
done
exit "$status"

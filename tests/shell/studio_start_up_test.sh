#!/usr/bin/env bash
# The studio's start-up failures, seen from outside: run under a display and a private session bus
# (tests/vault/private_keyring_session.sh), each studio on a data root of its own in a temporary
# folder.
#
#   studio_start_up_test.sh STUDIO
set -euo pipefail
studio="$1"
# No accessibility bus runs on the private session; the toolkit need not look for one.
export NO_AT_BRIDGE=1
root="$(mktemp -d "${TMPDIR:-/tmp}/lumacrest-start-up-XXXXXX")"
first_pid=""
cleanup() {
  if [ -n "$first_pid" ]; then kill "$first_pid" 2>/dev/null || true; wait "$first_pid" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT

failures=0
check() { # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

# run_studio NAME [VAR=VALUE...]: runs a studio to its end, leaving its status and standard error.
run_studio() {
  local name="$1"
  shift
  local status=0
  env "$@" timeout 30 "$studio" >"$root/$name.out" 2>"$root/$name.err" || status=$?
  echo "$status" >"$root/$name.status"
  echo "--- $name exited with $status; standard error:"
  cat "$root/$name.err"
}
status_of() { [ "$(cat "$root/$1.status")" = "$2" ]; }
said() { grep -qF -- "$2" "$root/$1.err"; }

# A data root that is a file cannot hold the database.
mkdir "$root/as-file"
touch "$root/as-file/com.lumacrest.studio"
run_studio as-file XDG_DATA_HOME="$root/as-file"
check "a data root that is a file ends the studio with 101" status_of as-file 101
check "it names the store as what failed" said as-file "failed to open workspace db: "

# Without a home nor a data folder there is no data root to open.
run_studio no-home -u HOME -u XDG_DATA_HOME
check "no data root ends the studio with 101" status_of no-home 101
check "it says the data root was not found" said no-home "failed to resolve app_data_dir"

# A second studio on a data root in use leaves the first one alone.
mkdir "$root/shared"
XDG_DATA_HOME="$root/shared" "$studio" >"$root/first.out" 2>"$root/first.err" &
first_pid=$!
lock="$root/shared/com.lumacrest.studio/.lumacrest_studio.lock"
for _ in $(seq 1 200); do
  if [ -e "$lock" ] && ! flock -n "$lock" true; then break; fi
  kill -0 "$first_pid" 2>/dev/null || break
  sleep 0.1
done
check "the first studio holds the data root" bash -c "[ -e '$lock' ] && ! flock -n '$lock' true"
run_studio second XDG_DATA_HOME="$root/shared"
check "the second studio ends with 101" status_of second 101
check "it names the store as what failed" said second "failed to open workspace db: "
check "it says the data root is in use by another studio" said second "数据目录已被另一个 Lumacrest Studio 进程占用"
check "the first studio keeps running" kill -0 "$first_pid"

echo "$failures failed"
[ "$failures" -eq 0 ]

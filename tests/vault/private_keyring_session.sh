#!/usr/bin/env bash
# Runs a program on a session bus of its own, with a temporary HOME and XDG_RUNTIME_DIR, so that a
# test of the secret store can never reach the keyring of the person who runs it.
#
#   private_keyring_session.sh [MODE] PROGRAM [ARGS...]
#
# MODE is one of
#   --keyring                 a gnome-keyring-daemon with an unlocked login keyring (the default)
#   --lockable-keyring        the same, for a test that locks it
#   --no-secret-service       nothing on the bus provides the secret store
#   --stalled-secret-service  the secret store's activation starts and never completes
#
# The bus knows no service but the ones named here: nothing of the machine's is activated. The
# program finds LUMACREST_PRIVATE_KEYRING_ROOT (the temporary folder that holds HOME,
# XDG_RUNTIME_DIR and the bus socket) and LUMACREST_PRIVATE_KEYRING_MODE in its environment. The
# keyring daemon is ended when the program ends, the bus with it, and the folder is removed.
set -euo pipefail
self="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"

usage() { sed -n '5,11s/^# \{0,1\}//p' "$self" >&2; exit 2; }

# Second stage: on the private bus, started by dbus-run-session below.
if [ "${1:-}" = --inside-session ]; then
  shift
  if [ "$LUMACREST_PRIVATE_KEYRING_MODE" = keyring ] || [ "$LUMACREST_PRIVATE_KEYRING_MODE" = lockable-keyring ]; then
    # Creates the login keyring with this password and leaves it unlocked. The daemon is ended
    # here by its id: one that is still starting when the bus goes away would outlive it.
    printf %s pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
    keyring_pid=$!
    trap 'kill "$keyring_pid" 2>/dev/null || true; wait "$keyring_pid" 2>/dev/null || true' EXIT
    gdbus wait --session --timeout 10 org.freedesktop.secrets
  fi
  status=0
  "$@" || status=$?
  exit "$status"
fi

mode=keyring
case "${1:-}" in
  --keyring) shift ;;
  --lockable-keyring) mode=lockable-keyring; shift ;;
  --no-secret-service) mode=no-secret-service; shift ;;
  --stalled-secret-service) mode=stalled-secret-service; shift ;;
  -*) usage ;;
esac
[ $# -ge 1 ] || usage

root="$(mktemp -d "${TMPDIR:-/tmp}/lumacrest-keyring-XXXXXX")"
trap 'rm -rf "$root"' EXIT
mkdir -m 700 "$root/home" "$root/runtime" "$root/services"

service_dirs=""
if [ "$mode" = stalled-secret-service ]; then
  # The bus starts this for the secret store's name, and it never claims the name: callers wait
  # for an activation that does not complete. It watches the bus, so it ends with it.
  cat >"$root/services/org.freedesktop.secrets.service" <<'SERVICE'
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=/bin/sh -c "exec dbus-monitor --session >/dev/null 2>&1"
SERVICE
  service_dirs="<servicedir>$root/services</servicedir>"
fi

cat >"$root/bus.conf" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$root/runtime</listen>
  <auth>EXTERNAL</auth>
  $service_dirs
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG

export HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime"
export XDG_DATA_HOME="$root/home/.local/share" XDG_CONFIG_HOME="$root/home/.config" XDG_CACHE_HOME="$root/home/.cache"
unset DBUS_SESSION_BUS_ADDRESS DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE GNOME_KEYRING_CONTROL
export LUMACREST_PRIVATE_KEYRING_ROOT="$root" LUMACREST_PRIVATE_KEYRING_MODE="$mode"

status=0
dbus-run-session --config-file="$root/bus.conf" -- "$self" --inside-session "$@" || status=$?
exit "$status"

#!/usr/bin/env bash
# Runs a command with a virtual display (Xvfb with a window manager) and a private session bus
# that has an unlocked Secret Service keyring. HOME and the XDG directories point into a fresh
# temporary directory, so nothing of the real user is touched. MURVEX_SCREEN sets the screen's size
# and depth (default 1920x1080x24).
set -euo pipefail
if [[ "${MURVEX_DESKTOP_READY:-}" != 1 ]]; then
  export MURVEX_DESKTOP_HOME=$(mktemp -d /tmp/murvex-desktop.XXXXXX)
  export HOME=$MURVEX_DESKTOP_HOME/home
  mkdir -p "$HOME/.local/share/keyrings" "$MURVEX_DESKTOP_HOME/runtime"
  chmod 700 "$MURVEX_DESKTOP_HOME/runtime"
  export XDG_RUNTIME_DIR=$MURVEX_DESKTOP_HOME/runtime
  export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state XDG_CONFIG_HOME=$HOME/.config
  export XDG_CACHE_HOME=$HOME/.cache
  export MURVEX_DESKTOP_READY=1
  trap 'rm -rf "$MURVEX_DESKTOP_HOME"' EXIT
  # xvfb-run picks a free display; the inner call starts the window manager, the bus and the keyring.
  xvfb-run -a -s "-screen 0 ${MURVEX_SCREEN:-1920x1080x24} -nolisten tcp" dbus-run-session -- "$0" "$@"
  exit $?
fi
openbox >/dev/null 2>&1 &
wm=$!
eval "$(printf 'murvex' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
set +e
"$@"
status=$?
kill $wm 2>/dev/null
# The keyring daemon detaches from the bus session; stop the one started for this HOME.
for pid in $(pgrep -f gnome-keyring-daemon || true); do
  if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "HOME=$HOME"; then kill "$pid" 2>/dev/null || true; fi
done
exit $status

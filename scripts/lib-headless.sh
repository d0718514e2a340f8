# Shared by demo and screenshot: start the sample backend and an X server, and clean up.

start_backend() { # $1: bin dir
  if (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; then
    echo "port 8765 is already in use; stop what listens there first" >&2
    exit 1
  fi
  "$1/orvextolvin-sample-backend" --port 8765 >"$work/backend.log" 2>&1 &
  backend_pid=$!
  for _ in $(seq 1 100); do
    (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null && return 0
    sleep 0.05
  done
  echo "the sample backend did not start; see $work/backend.log" >&2
  exit 1
}

start_xvfb() { # $1: WxH, the window's size
  local dfile="$work/display"
  # Room beyond the window: at its smallest the window is its least content size plus the menu
  # bar above it, more than the size asked for. capture_window takes the window alone.
  Xvfb -displayfd 3 -screen 0 "${1%x*}x$((${1#*x} + 100))x24" -nolisten tcp 3>"$dfile" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 200); do [ -s "$dfile" ] && break; sleep 0.05; done
  [ -s "$dfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$dfile")"
}

capture_window() { # $1: PNG file; the application's largest window, as it stands on screen
  local id best=0 best_id=""
  for id in $(xdotool search --onlyvisible --pid "$host_pid" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if ((WIDTH * HEIGHT > best)); then best=$((WIDTH * HEIGHT)); best_id=$id; fi
  done
  [ -n "$best_id" ] || { echo "no window of the application is shown" >&2; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$best_id")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
}

cleanup() {
  for pid in ${host_pid:-} ${backend_pid:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

work=$(mktemp -d /tmp/orvextolvin-XXXXXX)
trap cleanup EXIT

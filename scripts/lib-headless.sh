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

start_xvfb() { # $1: WxH
  local dfile="$work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$dfile" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 200); do [ -s "$dfile" ] && break; sleep 0.05; done
  [ -s "$dfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$dfile")"
}

cleanup() {
  for pid in ${host_pid:-} ${backend_pid:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

work=$(mktemp -d /tmp/orvextolvin-XXXXXX)
trap cleanup EXIT

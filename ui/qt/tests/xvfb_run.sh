#!/usr/bin/env bash
# Runs a test binary on a virtual X server of its own, with fixed fonts and resolution so
# that its pictures match the references; exit 77 (skipped) where Xvfb is not installed.
set -u
bin="$1"
tmp="$2"
shift 2
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed (scripts/setup.sh installs xvfb): skipped"
  exit 77
fi
mkdir -p "$tmp"
run="$(mktemp -d "$tmp/xvfb.XXXXXX")"
chmod 700 "$run"
run="$(cd "$run" && pwd)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$run/display" 2>"$run/xvfb.log" &
xpid=$!
for _ in $(seq 100); do
  [ -s "$run/display" ] && break
  sleep 0.1
done
if [ ! -s "$run/display" ]; then
  echo "Xvfb did not start:"; cat "$run/xvfb.log"
  kill "$xpid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$(head -n1 "$run/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 QT_SCALE_FACTOR=1 QT_ENABLE_HIGHDPI_SCALING=0
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export YEB_QT_FONTS=substitute XDG_RUNTIME_DIR="$run" YEB_QT_SCREENSHOTS="$run"
timeout 150 "$bin" "$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
[ "$rc" -eq 0 ] && rm -rf "$run"
exit "$rc"

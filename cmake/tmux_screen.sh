# Sourced by the terminal tests: a tmux server of the test's own, the pane PANE captured
# into $WORK/screen, and a wait for a text to appear on it. Set WORK and PANE first; a test
# without tmux is skipped (exit 77). Everything under WORK goes when the test ends.
command -v tmux > /dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
TIMEOUT=${YEB_SMOKE_TIMEOUT:-60}
SOCK="yeb-$PANE-$$"
SCREEN="$WORK/screen"
tm() { tmux -L "$SOCK" "$@"; }
trap 'tm kill-server > /dev/null 2>&1; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; echo "--- last screen ---"; cat "$SCREEN" 2> /dev/null; exit 1; }
capture() { tm capture-pane -p -t "$PANE" > "$SCREEN" 2> /dev/null; }
wait_for() {
  local waited=0
  until capture && grep -qF "$1" "$SCREEN"; do
    [ "$waited" -ge $((TIMEOUT * 10)) ] && fail "never on the screen: $1"
    sleep 0.1; waited=$((waited + 1))
  done
}

#!/usr/bin/env bash
# A message much wider than an 80-column terminal, shown by the terminal backend under
# tmux: every word of it is on the screen, inside the window, and OK answers it.
# Usage: terminal_wrap.sh <ui_sample binary> [work folder]. Exit 77 = skipped.
set -u
export LC_ALL=C.UTF-8
BIN=${1:?ui_sample binary}
WORK=${2:-${TMPDIR:-/tmp}}
TIMEOUT=${YEB_SMOKE_TIMEOUT:-60}
command -v tmux > /dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
mkdir -p "$WORK"
SOCK="yeb-ui-wrap-$$"
OUT="$WORK/ui_wrap_result.$$"
SCREEN="$WORK/ui_wrap_screen.$$"
tm() { tmux -L "$SOCK" "$@"; }
trap 'tm kill-server > /dev/null 2>&1; rm -rf "$OUT" "$SCREEN" "$WORK/wraphome.$$"' EXIT
fail() { echo "FAIL: $*"; echo "--- last screen ---"; cat "$SCREEN" 2> /dev/null; exit 1; }
capture() { tm capture-pane -p -t wrap > "$SCREEN" 2> /dev/null; }

# Numbered words, so a cut shows as a missing number; one word longer than the window.
words=""
for i in $(seq 1 40); do words="$words słowo$i"; done
long="$words ${words// /}"
long="${long# }"
tm -f /dev/null new-session -d -s wrap -x 80 -y 40 \
  "env LC_ALL=C.UTF-8 TERM=xterm-256color YEB_HOME='$WORK/wraphome.$$' '$BIN' --message '$long' '$OUT'; sleep 600" ||
  fail "tmux could not start"
waited=0
until capture && grep -qF "słowo40" "$SCREEN"; do
  [ "$waited" -ge $((TIMEOUT * 10)) ] && fail "the message never showed"
  sleep 0.1; waited=$((waited + 1))
done
sleep 0.3; capture
for i in $(seq 1 40); do
  grep -qF "słowo$i" "$SCREEN" || fail "słowo$i is not on the screen"
done
# the long word, split over lines, is there whole once the frame is taken away
joined="$(sed 's/^[^a-zA-Z0-9ł]*//; s/[^a-zA-Z0-9ł]*$//' "$SCREEN" | tr -d '\n')"
case "$joined" in *"${words// /}"*) ;; *) fail "the word wider than the window was cut" ;; esac
while IFS= read -r line; do
  [ "${#line}" -le 80 ] || fail "a line is wider than the terminal: $line"
done < "$SCREEN"
grep -q '┘' "$SCREEN" || fail "the window is not closed by its frame"
tm send-keys -t wrap Enter
waited=0
until [ -s "$OUT" ]; do
  [ "$waited" -ge $((TIMEOUT * 10)) ] && fail "OK did not close the message"
  sleep 0.1; waited=$((waited + 1))
done
grep -q '^answer=1$' "$OUT" || fail "the answer: $(cat "$OUT")"
echo "terminal wrap: ok"

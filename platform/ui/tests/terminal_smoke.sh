#!/usr/bin/env bash
# Drives the sample window on the terminal backend under tmux: types into the entries,
# is refused a tab change while the name is empty and a number the picture does not
# take, changes the tab, picks a list row,
# accepts with Enter, answers the message box, and checks the screens and the result.
# Usage: terminal_smoke.sh <ui_sample binary> [work folder]. Exit 77 = skipped.
set -u

BIN=${1:?ui_sample binary}
WORK=${2:-${TMPDIR:-/tmp}}
TIMEOUT=${YEB_SMOKE_TIMEOUT:-60}

if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed: skipped"
    exit 77
fi

mkdir -p "$WORK"
SOCK="yeb-ui-smoke-$$"
OUT="$WORK/ui_smoke_result.$$"
SCREEN="$WORK/ui_smoke_screen.$$"
rm -f "$OUT"

tm() { tmux -L "$SOCK" "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -rf "$OUT" "$SCREEN" "$WORK/home.$$"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- last screen ---"
    cat "$SCREEN" 2>/dev/null
    exit 1
}

capture() { tm capture-pane -p -t smoke >"$SCREEN" 2>/dev/null; }

# Waits until the screen shows the text (fixed string).
wait_for() {
    local text=$1 waited=0
    while :; do
        capture
        grep -qF -- "$text" "$SCREEN" && return 0
        [ "$waited" -ge $((TIMEOUT * 10)) ] && fail "the screen never showed: $text"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Waits until the screen no longer shows the text.
wait_gone() {
    local text=$1 waited=0
    while :; do
        capture
        grep -qF -- "$text" "$SCREEN" || return 0
        [ "$waited" -ge $((TIMEOUT * 10)) ] && fail "the screen kept showing: $text"
        sleep 0.1
        waited=$((waited + 1))
    done
}

keys() { tm send-keys -t smoke "$@"; }
text() { tm send-keys -t smoke -l "$1"; }

tm -f /dev/null new-session -d -s smoke -x 100 -y 30 \
    "env LC_ALL=C.UTF-8 TERM=xterm-256color YEB_HOME='$WORK/home.$$' '$BIN' '$OUT'; sleep 600" ||
    fail "tmux could not start"

wait_for "Okno przykładowe"
wait_for "Nazwa:"
wait_for "<Zatwierdź>"

# Back to the tab bar and try the list tab: refused while the name is empty.
# Keys reach the program in order, so the typing below lands in the name only when the
# refused change put the focus back there (the result shows it).
keys BTab
keys Right

text "Śruba M6"
wait_for "Śruba M6"
keys Tab
# A number the picture refuses keeps the focus and is shown again as it was.
text "1x"
wait_for "[1x"
keys Tab
text "123"
wait_for "[123"
keys Tab
text "tajne"
wait_for "*****"

# To the tab bar (past the password, the buttons) and to the list tab.
keys Tab
keys Tab
keys Tab
keys Right
wait_for "Pierwsza pozycja"
wait_for "Piąta pozycja"
wait_gone "Kod:"

# Into the list, third row, Enter = the default button.
keys Tab
keys Down
keys Down
keys Enter
wait_for "Zapisano pozycję:"
wait_for "Śruba M6"
keys Enter

waited=0
while [ ! -s "$OUT" ]; do
    [ "$waited" -ge $((TIMEOUT * 10)) ] && { capture; fail "the program did not end"; }
    sleep 0.1
    waited=$((waited + 1))
done

expected="result=0 name=Śruba M6 code=123 row=C3 response=1 registered=0"
got=$(cat "$OUT")
[ "$got" = "$expected" ] || fail "result was '$got', expected '$expected'"
echo "terminal smoke test passed"

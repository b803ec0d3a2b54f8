#!/usr/bin/env bash
# The workstation window on the terminal backend under tmux, started through yebhost:
# the tabs switch (the second tab's and the proxy tab's fields appear in turn), a proxy
# address is typed and saved with Enter (the default button "Zapisz"), and the registry
# holds it afterwards. Usage: workstation_terminal_smoke.sh <yebhost> <driver object module>
# [work folder]. Exit 77 = skipped.
set -u

HOST=${1:?yebhost binary}
MODULE=${2:?driver object module}
WORK=${3:-${TMPDIR:-/tmp}}/workstation-smoke.$$
TIMEOUT=${YEB_SMOKE_TIMEOUT:-60}

if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed: skipped"
    exit 77
fi

mkdir -p "$WORK/home" "$WORK/machine"
SOCK="yeb-ws-smoke-$$"
SCREEN="$WORK/screen"
tm() { tmux -L "$SOCK" "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- last screen ---"
    cat "$SCREEN" 2>/dev/null
    exit 1
}
capture() { tm capture-pane -p -t smoke >"$SCREEN" 2>/dev/null; }
shows() { capture; grep -qF -- "$1" "$SCREEN"; }
wait_for() {
    local waited=0
    until shows "$1"; do
        [ "$waited" -ge $((TIMEOUT * 10)) ] && fail "the screen never showed: $1"
        sleep 0.1
        waited=$((waited + 1))
    done
}
keys() { tm send-keys -t smoke "$@"; }

ENVS="LC_ALL=C.UTF-8 TERM=xterm-256color YEB_HOME='$WORK/home' YEB_MACHINE_DIR='$WORK/machine'"
ENVS="$ENVS YEB_COM_MODULES='$MODULE' YEB_FISCAL_EMULATOR_STATE='$WORK/printer'"
tm -f /dev/null new-session -d -s smoke -x 140 -y 45 \
    "env $ENVS '$HOST' call KONFIGURACJAKOMPUTERA; echo \"EXIT=\$?\"; sleep 600" || fail "tmux could not start"

wait_for "Parametry komputera"
wait_for "Pytaj o bazę przed otwarciem"

# Back to the tab bar, then tab by tab to "Proxy"; the second tab shows its own fields.
# Right moves the tab only once the focus is on the tab bar: each step waits for its screen.
right_until() {
    local _
    for _ in $(seq 1 14); do
        shows "$1" && return 0
        keys Right
        sleep 0.3
    done
    wait_for "$1"
}
keys BTab
right_until "Komputer umożliwia pracę terminalową"
shows "Pytaj o bazę przed otwarciem" && fail "the first tab's fields stayed on the second tab"
right_until "Adres serwera:"
keys Tab
tm send-keys -t smoke -l "proxy.firma.pl"
wait_for "proxy.firma.pl"
keys Enter
wait_for "EXIT=0"

got=$(env YEB_HOME="$WORK/home" YEB_MACHINE_DIR="$WORK/machine" "$HOST" reg get 'HKCU\Software\YEB\Proxy' Address)
[ "$got" = "proxy.firma.pl" ] || fail "the proxy address stored is '$got'"
echo "workstation terminal smoke test passed"

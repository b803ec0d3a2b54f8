#!/usr/bin/env bash
# The definition diagnostics window on the terminal under tmux, over a demo company with
# the sample definitions: the window opens, "Przelicz wg nowych ustawień" shows the
# definition's settings and warehouses at node 10, the stock button opens the stock and
# reservations window of item 10, Esc closes each and the call returns.
# Usage: debug_window_terminal.sh <build folder> <source folder> [work folder]. Exit 77 = skipped.
set -u
export LC_ALL=C.UTF-8
BUILD=${1:?build folder}
SOURCE=${2:?source folder}
WORK=${3:-${TMPDIR:-/tmp}}/debug_window.$$
PANE=dok
. "$(dirname "$0")/../../../cmake/tmux_screen.sh"

mkdir -p "$WORK"
export YEB_HOME="$WORK/home" YEB_MACHINE_DIR="$WORK/machine"
(umask 077; printf 'Moje#Haslo2020\n' > "$WORK/haslo")
"$BUILD/tools/yebdb" create "sqlite:$WORK/firma.yeb" --name DOKDEBUG_DEMO --admin-password-file "$WORK/haslo" > /dev/null ||
  fail "yebdb create"
"$BUILD/tools/yebdb" load "sqlite:$WORK/firma.yeb" "$SOURCE/docs/sample_definitions.sql" > /dev/null || fail "yebdb load"
# Item 10: 100 in MAG1, a reservation of 30 there (SQLite keeps the quantities in 1/10000).
cat > "$WORK/stock.sql" <<'SQL'
INSERT INTO YEB.TwrZasoby (TwZ_TwrNumer, TwZ_MagNumer, TwZ_Data, TwZ_Ilosc) VALUES (10, 1, 1, 1000000);
INSERT INTO YEB.Rezerwacje (Rez_GIDTyp, Rez_GIDFirma, Rez_GIDNumer, Rez_ZrdTyp, Rez_ZrdFirma, Rez_ZrdNumer,
  Rez_FrsID, Rez_TwrNumer, Rez_MagNumer, Rez_Ilosc) VALUES (2576, 1, 7, 2576, 1, 7, 10, 10, 1, 300000);
SQL
"$BUILD/tools/yebdb" load "sqlite:$WORK/firma.yeb" "$WORK/stock.sql" > /dev/null || fail "yebdb load stock"
tm -f /dev/null new-session -d -s dok -x 140 -y 60 \
  "env TERM=xterm-256color '$BUILD/host/yebhost' baza=DOKDEBUG_DEMO operator=ADMIN --password-file '$WORK/haslo' \
   call DOKDEBUG '~' '~' '~' 10 0 2033 x:1000010000000a0000000000 '~'; sleep 600" || fail "tmux could not start"
wait_for "Definiowanie dokumentów - debug"
wait_for "Przelicz wg nowych ustawień"
# From the first field, back over OK, the three rights buttons and the stock button to the
# recalculation.
for _ in 1 2 3 4 5 6; do tm send-keys -t dok BTab; sleep 0.2; done
tm send-keys -t dok Space
wait_for "SERIADOMYSLNA"
wait_for "MAG1"
# On to the stock button, the next one.
tm send-keys -t dok Tab
sleep 0.2
tm send-keys -t dok Space
wait_for "Stany rezerwacji wszystkich []"
wait_for "Rezerwacja ręczna"
wait_for "Rezerwacje na wszystkich:"
tm send-keys -t dok Escape
sleep 0.5
capture
grep -qF "Stany rezerwacji wszystkich" "$SCREEN" && fail "the stock window stayed open"
tm send-keys -t dok Escape
wait_for "ZAMKNIECIE_SYSTEMU"
grep -qF "DOKDEBUG@F" "$SCREEN" || fail "the window's call"
echo "diagnostics window on the terminal: ok"

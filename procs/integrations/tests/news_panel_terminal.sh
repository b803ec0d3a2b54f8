#!/usr/bin/env bash
# The product-news panel on the terminal under tmux, against our simulated component:
# the consent question first, Yes shows the page's address, and the consent is kept on
# the operator's card for the next opening.
# Usage: news_panel_terminal.sh <build folder> [work folder]. Exit 77 = skipped.
set -u
export LC_ALL=C.UTF-8
BUILD=${1:?build folder}
WORK=${2:-${TMPDIR:-/tmp}}/news_panel.$$
PANE=news
. "$(dirname "$0")/../../../cmake/tmux_screen.sh"

mkdir -p "$WORK"
export YEB_HOME="$WORK/home" YEB_MACHINE_DIR="$WORK/machine" YEB_PRODUCT_NEWS_STATE="$WORK/news/state"
(umask 077; printf 'Moje#Haslo2020\n' > "$WORK/haslo")
"$BUILD/tools/yebdb" create "sqlite:$WORK/firma.yeb" --name NEWS_PANEL --admin-password-file "$WORK/haslo" > /dev/null ||
  fail "yebdb create"
page="https://informacje.velmora.example/informacjeproduktowe/omnibaz/0/2/null/null"
start() {
  # The server of the previous opening may still be going away when its last session was
  # killed: a new session can then be refused for a moment.
  local tries=0
  until tm -f /dev/null new-session -d -s news -x 110 -y 30 \
    "env TERM=xterm-256color YEB_COM_MODULES='$BUILD/lib/libyeb_product_news.so' \
     '$BUILD/host/yebhost' baza=NEWS_PANEL operator=ADMIN --password-file '$WORK/haslo' call OKNOINFOPRODUKTOWE; \
     sleep 600" 2> /dev/null; do
    tries=$((tries + 1))
    [ "$tries" -ge 50 ] && fail "tmux could not start"
    sleep 0.1
  done
}
ended() {
  wait_for "ZAMKNIECIE_SYSTEMU"  # the panel closed and the host ended
  grep -qF "OKNOINFOPRODUKTOWE@F ->" "$SCREEN" || fail "the panel's call"
  tm kill-session -t news > /dev/null 2>&1
}

start
wait_for "Czy wyrażasz zgodę na otrzymywanie tych informacji?"
grep -qF "$page" "$SCREEN" && fail "the page before the consent"
tm send-keys -t news Enter  # Yes has the focus
wait_for "$page"
grep -qF "Czy wyrażasz zgodę" "$SCREEN" && fail "the question stayed after Yes"
tm send-keys -t news Escape
ended

start
wait_for "$page"  # the consent was kept
grep -qF "Czy wyrażasz zgodę" "$SCREEN" && fail "asked again after a consent"
tm send-keys -t news Escape
ended
echo "news panel on the terminal: ok"

#!/bin/bash
# The operator change through yebhost on a fresh company: a silent change, a change that
# cannot bring the previous operator back (the process ends with status 1 and runs no
# further call), and a forced log-out in the middle of the calls (the host closes the system
# and runs no further call).
set -eu
yebdb="$1"; yebhost="$2"; tmp="$3/opchange_$$"
mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT
export YEB_HOME="$tmp/home"
printf 'Dem0!haslo\n' > "$tmp/pw"
"$yebdb" create "sqlite:$tmp/demo.db" --name DEMO --admin-password-file "$tmp/pw" > /dev/null
start=(baza=DEMO operator=ADMIN --password-file "$tmp/pw")
open_rows() {
    "$yebhost" --db "sqlite:$tmp/demo.db" call GETSQL_STRING \
        "SELECT COUNT(*) FROM YEB.Sesje WHERE SES_Aktywna = 0" '' '~' | sed -n 's/^  \[2\] = //p'
}

out=$("$yebhost" "${start[@]}" call API_ZMIANAOPERATORA ADMIN 'Dem0!haslo' 2 call API_ZMIANAOPERATORA NIKT x 2)
echo "$out"
[ "$(echo "$out" | grep -c '^API_ZMIANAOPERATORA@FRSCRSCUC -> 0$')" = 2 ]
[ "$(echo "$out" | grep -c '^  \[1\] = ADMIN$')" = 2 ]
[ "$(open_rows)" = 0 ]

# ADMIN's card is renamed while ADMIN works: after NIKT is refused nobody can come back.
set +e
out=$("$yebhost" "${start[@]}" call GETSQL_STRING \
    "UPDATE YEB.OpeKarty SET Ope_Ident = 'ZNIKNAL' WHERE Ope_Ident = 'ADMIN' RETURNING Ope_Ident" '' '~' \
    call API_ZMIANAOPERATORA NIKT x 2 call POBIERZ_FIRMAID 2> "$tmp/err")
rc=$?
set -e
echo "$out"; cat "$tmp/err"
[ "$rc" = 1 ]
grep -q 30170 "$tmp/err"
! echo "$out" | grep -q POBIERZ_FIRMAID
[ "$(open_rows)" = 0 ]
"$yebhost" --db "sqlite:$tmp/demo.db" call GETSQL_STRING \
    "UPDATE YEB.OpeKarty SET Ope_Ident = 'ADMIN' WHERE Ope_Ident = 'ZNIKNAL' RETURNING Ope_Ident" '' '~' > /dev/null

# The module's row is closed elsewhere: the poll forces the log-out, and no call follows.
set +e
out=$("$yebhost" "${start[@]}" call GETSQL_STRING \
    "UPDATE YEB.Sesje SET SES_Aktywna = 1 WHERE SES_Aktywna = 0 RETURNING SES_SesjaID" '' '~' \
    call SPRAWDZSESJE call POBIERZ_FIRMAID 2> "$tmp/err")
rc=$?
set -e
echo "$out"; cat "$tmp/err"
[ "$rc" = 1 ]
grep -q "forced to log out" "$tmp/err"
! echo "$out" | grep -q POBIERZ_FIRMAID
echo ok

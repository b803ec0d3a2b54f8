#!/bin/bash
# A fresh demo database made by yebdb create: KONTROLA_AS_CFG through yebhost answers 1
# for the first administrator's password and 0 for another.
set -eu
yebdb="$1"; yebhost="$2"; tmp="$3/kontrola_$$"
mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT
export YEB_HOME="$tmp/home"
printf 'Dem0!haslo\n' > "$tmp/pw"
"$yebdb" create "sqlite:$tmp/demo.db" --name DEMO --admin-password-file "$tmp/pw" > "$tmp/out"
grep -q "registered DEMO" "$tmp/out"
grep -q "^db	DEMO	NET:$tmp/demo.db,sqlite$" "$YEB_HOME/known-databases"
out=$("$yebhost" --db "sqlite:$tmp/demo.db" call KONTROLA_AS_CFG@FRSCRSC ADMIN 'Dem0!haslo' call KONTROLA_AS_CFG@FRSCRSC ADMIN 'dem0!haslo')
echo "$out"
[ "$(echo "$out" | grep -c -- '-> 1')" = 1 ]
[ "$(echo "$out" | grep -c -- '-> 0')" = 1 ]
echo "$out" | head -1 | grep -q -- '-> 1'
# a second create of the same file is refused; the administrator is not made twice
! "$yebdb" create "sqlite:$tmp/demo.db" --name DEMO --admin-password-file "$tmp/pw" 2>/dev/null
# register keeps an existing file only
! "$yebdb" register OTHER "sqlite:$tmp/other.db" 2>/dev/null
cp "$tmp/demo.db" "$tmp/other.db"
"$yebdb" register OTHER "sqlite:$tmp/other.db" >/dev/null
grep -q "^db	OTHER	" "$YEB_HOME/known-databases"
echo ok

#!/usr/bin/env bash
# Variable 992 read through yebhost on a fresh database: created with its default, then
# answered from its row; on SQLite, and on PostgreSQL when YEB_TEST_PG is set.
set -euo pipefail
yebhost="$1"; yebdb="$2"; tmp="$3"
mkdir -p "$tmp"
pw="$tmp/yebhost_config_pw_$$"
printf 'Dem0!haslo\n' > "$pw"
trap 'rm -f "$pw"' EXIT
read992() {
  "$yebhost" --db "$1" \
    call POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB '' 992 0 1/3/5 'Format numeracji dokumentów' \
    call POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB '' 992 0 inna 'inny opis' \
    call USTAW_ZMIENNA_KONFIG@FSSSB 992 0 2/4/6 \
    call POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB '' 992 0 1/3/5 ''
}
want="POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB -> 1/3/5
POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB -> 1/3/5
USTAW_ZMIENNA_KONFIG@FSSSB -> 0
POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB -> 2/4/6"
check() {
  "$yebdb" create "$1" --admin-password-file "$pw" >/dev/null
  got="$(read992 "$1")"
  if [ "$got" != "$want" ]; then printf 'got:\n%s\nwanted:\n%s\n' "$got" "$want"; exit 1; fi
}
f="$tmp/yebhost_config_$$.yeb"
rm -f "$f"*
check "sqlite:$f"
rm -f "$f"*
if [ -n "${YEB_TEST_PG:-}" ]; then
  name="yebcfghost_$$"
  psql -q "$YEB_TEST_PG" -c "CREATE DATABASE $name" >/dev/null
  uri="${YEB_TEST_PG/\/yebtest/\/$name}"
  check "$uri"
  psql -q "$YEB_TEST_PG" -c "DROP DATABASE $name WITH (FORCE)" >/dev/null
else
  echo "YEB_TEST_PG is not set: the PostgreSQL run is skipped"
fi
echo "yebhost config: ok"

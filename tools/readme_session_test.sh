#!/usr/bin/env bash
# Runs the README's example sessions as written, in a fresh home folder: the SQLite one,
# and the PostgreSQL one when YEB_TEST_PG is set. Only the build folder is put in place of
# build-release.
set -euo pipefail
src="$1"; build="$2"; tmp="$3/readme_session_$$"
rm -rf "$tmp"; mkdir -p "$tmp/home"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The shell block that follows the line <!-- session: NAME --> in the README.
session() {
  awk -v want="<!-- session: $1 -->" '
    $0 == want { found = 1; next }
    found && /^```sh$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }' "$src/README.md" | sed "s|\$PWD/build-release|$build|g"
}

run() {
  local name="$1" out="$tmp/$1.out"
  session "$name" > "$tmp/$name.sh"
  [ -s "$tmp/$name.sh" ] || fail "no $name session in the README"
  (cd "$src" && env -u YEB_HOME -u XDG_DATA_HOME HOME="$tmp/home" YEB_MACHINE_DIR="$tmp/machine" \
     bash -euo pipefail "$tmp/$name.sh") > "$out" 2>&1 < /dev/null || fail "the $name session: $(cat "$out")"
  grep -q 'POBIERZ_FIRMAID@F -> 1' "$out" || fail "$name: no company number in: $(cat "$out")"
  grep -qx ZAMKNIECIE_SYSTEMU "$out" || fail "$name: no close in: $(cat "$out")"
  echo "the $name session: ok"
}

run sqlite
grep -qx ok "$tmp/sqlite.out" || fail "sqlite: check did not answer ok"
grep -q 'POBIERZ_ZMIENNA_KONFIG@FSBSSSBSB -> 1/3/5' "$tmp/sqlite.out" || fail "sqlite: the configuration call"
grep -q "^db	FIRMA	NET:/" "$tmp/home/.local/share/yeb/known-databases" || fail "FIRMA not kept in the fresh home"
if [ -n "${YEB_TEST_PG:-}" ]; then
  psql -q "$YEB_TEST_PG" -c 'DROP DATABASE IF EXISTS firma_pg WITH (FORCE)' > /dev/null 2>&1
  run postgresql
else
  echo "YEB_TEST_PG is not set: the PostgreSQL session is skipped"
fi

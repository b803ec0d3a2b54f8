#!/usr/bin/env bash
# yebdb create, upgrade and check on SQLite, and on PostgreSQL when YEB_TEST_PG is set.
set -euo pipefail
yebdb="$1"; tmp="$2"
mkdir -p "$tmp"
f="$tmp/yebdb_test_$$.yeb"
rm -f "$f"*
run() {
  local src="$1"
  "$yebdb" create "$src" >/dev/null
  if "$yebdb" create "$src" 2>/dev/null; then echo "second create must fail"; exit 1; fi
  "$yebdb" upgrade "$src" >/dev/null
  "$yebdb" check "$src" | grep -qx ok
}
run "sqlite:$f"
rm -f "$f"*
if "$yebdb" check "sqlite:$f" 2>/dev/null; then echo "check of a missing file must fail"; exit 1; fi
"$yebdb" --help | grep -q upgrade
if [ -n "${YEB_TEST_PG:-}" ]; then
  name="yebdb_$$"
  psql -q "$YEB_TEST_PG" -c "CREATE DATABASE $name" >/dev/null
  uri="${YEB_TEST_PG/\/yebtest/\/$name}"
  run "$uri"
  psql -q "$YEB_TEST_PG" -c "DROP DATABASE $name WITH (FORCE)" >/dev/null
else
  echo "YEB_TEST_PG is not set: the PostgreSQL run of yebdb is skipped"
fi
echo "yebdb: ok"

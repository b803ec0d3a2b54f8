#!/usr/bin/env bash
# yebdb's arguments, create (all or nothing), upgrade, check, register, list and unregister
# on SQLite, and on PostgreSQL when YEB_TEST_PG is set.
set -euo pipefail
yebdb="$1"; tmp="$2/yebdb_test_$$"
rm -rf "$tmp"; mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT
export YEB_HOME="$tmp/home" YEB_MACHINE_DIR="$tmp/machine"
cd "$tmp"
printf 'Dem0!haslo\n' > pw
: > empty
fail() { echo "FAIL: $*"; exit 1; }

# expect RC CAUSE ARG...: the exit status, and a line of stderr that holds CAUSE.
expect() {
  local want="$1" cause="$2"; shift 2
  set +e; "$yebdb" "$@" > out 2> err < /dev/null; local rc=$?; set -e
  [ "$rc" = "$want" ] || fail "yebdb $* gave $rc, wanted $want: $(cat err)"
  [ "$rc" -lt 128 ] || fail "yebdb $* crashed"
  if [ -n "$cause" ]; then grep -qF -- "$cause" err || fail "yebdb $*: no \"$cause\" in: $(cat err)"; fi
  if [ "$want" = 2 ]; then grep -q '^usage: yebdb' err || fail "yebdb $*: no usage"; fi
}
#      rc cause                              arguments
expect 2 ""                                  
expect 2 "create takes 1 argument(s), 0 given" create
expect 2 "create takes 1 argument(s), 0 given" create --name X
expect 2 "--name needs a value"              create sqlite:a.yeb --name
expect 2 "--admin-password-file needs a value" create sqlite:a.yeb --admin-password-file
expect 2 "create takes 1 argument(s), 2 given" create sqlite:a.yeb sqlite:b.yeb
expect 2 "unknown option \"--nmae\""         create sqlite:a.yeb --nmae X
expect 2 "unknown command \"craete\""        craete sqlite:a.yeb
expect 2 "--name belongs to create"          check sqlite:a.yeb --name X
expect 2 "register takes 2 argument(s), 1 given" register X
expect 2 "unregister takes 1 argument(s), 0 given" unregister
expect 2 "list takes 0 argument(s), 1 given" list X
expect 2 "cannot be a database name"         create sqlite:a.yeb --name 'a|b' --admin-password-file pw
expect 2 ""                                  create mysql://h/db --admin-password-file pw
expect 1 "needs a password"                  create sqlite:a.yeb
expect 1 "is empty"                          create sqlite:a.yeb --name A --admin-password-file empty
expect 1 "cannot read the password from"     create sqlite:a.yeb --admin-password-file missing
expect 1 "does not exist"                    register A sqlite:a.yeb
expect 1 "no known database named"           unregister A
expect 1 "cannot open"                       check sqlite:a.yeb
expect 0 ""                                  --version
grep -q '^yebdb [0-9]' out || fail "--version"
expect 0 ""                                  --help
grep -q unregister out || fail "--help on stdout"
# nothing of the refused creates is left
left="$(ls -A | grep -v -x -e pw -e empty -e out -e err -e home || true)"
[ -z "$left" ] || fail "a refused create left: $left"

run() {
  local src="$1" name="$2"
  "$yebdb" create "$src" --name "$name" --admin-password-file pw > out
  grep -q "registered $name" out || fail "create did not register $name"
  grep -q "with the administrator ADMIN" out || fail "create did not say what it made"
  if "$yebdb" create "$src" --admin-password-file pw 2>/dev/null; then fail "second create of $src"; fi
  "$yebdb" upgrade "$src" >/dev/null
  "$yebdb" check "$src" | grep -qx ok || fail "check of $src"
}

# SQLite: a relative file is kept by its absolute path; list and unregister.
run sqlite:demo.yeb DEMO
grep -q "^db	DEMO	NET:$tmp/demo.yeb,sqlite$" "$YEB_HOME/known-databases" || fail "the path is not absolute"
"$yebdb" register AGAIN sqlite:./demo.yeb > /dev/null
[ "$("$yebdb" list | cut -f1 | tr '\n' ' ')" = "DEMO AGAIN " ] || fail "list: $("$yebdb" list)"
"$yebdb" unregister again > /dev/null
[ "$("$yebdb" list | cut -f1)" = DEMO ] || fail "unregister"
ls demo.yeb.part* 2>/dev/null && fail "the part file stayed"
expect 1 "already exists"                    create sqlite:demo.yeb --admin-password-file pw

# The application certificate of single sign-on, kept in the installation's settings in
# the installation's cipher (the sign-on cloud's CLI makes one).
sso_cloud="${3:-}"
if [ -n "$sso_cloud" ]; then
  expect 2 "sso-certificate needs --password-file FILE" sso-certificate app.p12
  expect 2 "--password-file belongs to sso-certificate" create sqlite:x.yeb --password-file pw
  YEB_SSO_CLOUD_STATE="$tmp/cloud.json" "$sso_cloud" certificate app.p12 --password-file pw
  expect 1 "cannot read the certificate from"  sso-certificate missing.p12 --password-file pw
  expect 1 "cannot read the certificate's password" sso-certificate app.p12 --password-file missing
  expect 1 "the installation has no key"       sso-certificate app.p12 --password-file pw
  mkdir -p machine
  (umask 077; printf '[logins]\nkey=%s\n' "$(head -c 32 /dev/zero | od -An -tx1 | tr -d ' \n')" > machine/database-logins.ini)
  printf 'inne\n' > pw2
  expect 1 "does not open with this password"  sso-certificate app.p12 --password-file pw2
  expect 1 "does not open with this password"  sso-certificate pw --password-file pw
  expect 0 ""                                  sso-certificate app.p12 --password-file pw
  grep -q '^sso_certificate=0x' machine/database-logins.ini || fail "the certificate is not kept"
  grep -q '^sso_certificate_password=0x' machine/database-logins.ini || fail "its password is not kept"
  if grep -q 'Dem0' machine/database-logins.ini; then fail "the password is kept in the clear"; fi
  [ "$(stat -c %a machine/database-logins.ini)" = 600 ] || fail "the settings are open to others"
fi

if [ -n "${YEB_TEST_PG:-}" ]; then
  name="yebdb_$$"
  psql -q "$YEB_TEST_PG" -c "CREATE DATABASE $name" >/dev/null
  uri="${YEB_TEST_PG/\/yebtest/\/$name}"
  # a refused password leaves no schema behind
  expect 1 "is empty" create "$uri" --name PG --admin-password-file empty
  [ "$(psql -Atq "$uri" -c "SELECT count(*) FROM pg_namespace WHERE nspname = 'yeb'")" = 0 ] || fail "schema left"
  # the socket-only URI of the test cluster, with a name: made and registered
  run "$uri" PG
  grep -q "^db	PG	NET:$name,/" "$YEB_HOME/known-databases" || fail "PG entry: $(cat "$YEB_HOME/known-databases")"
  psql -q "$YEB_TEST_PG" -c "DROP DATABASE $name WITH (FORCE)" >/dev/null
  expect 1 "createdb" create "$uri" --admin-password-file pw
  # the command it names is the one to run
  made="$(sed -n 's/^yebdb: make the empty database first: \(.*\) (a role.*/\1/p' err)"
  [ -n "$made" ] || fail "no command in: $(cat err)"
  eval "$made"
  "$yebdb" create "$uri" --admin-password-file pw > /dev/null
  psql -q "$YEB_TEST_PG" -c "DROP DATABASE $name WITH (FORCE)" >/dev/null
else
  echo "YEB_TEST_PG is not set: the PostgreSQL run of yebdb is skipped"
fi
echo "yebdb: ok"

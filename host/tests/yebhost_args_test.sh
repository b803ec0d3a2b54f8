#!/usr/bin/env bash
# yebhost's arguments and the exits of a failed start, each with its one-line cause; on
# SQLite, and on PostgreSQL when YEB_TEST_PG is set.
set -euo pipefail
yebhost="$1"; yebdb="$2"; tmp="$3/yebhost_args_$$"
rm -rf "$tmp"; mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT
export YEB_HOME="$tmp/home" YEB_MACHINE_DIR="$tmp/machine"
cd "$tmp"
printf 'Dem0!haslo\n' > pw
: > empty
"$yebdb" create sqlite:demo.yeb --name DEMO --admin-password-file pw > /dev/null
"$yebdb" create sqlite:other.yeb --name OTHER --admin-password-file pw > /dev/null
fail() { echo "FAIL: $*"; exit 1; }

# expect RC CAUSE ARG...: the exit status and a line of stderr holding CAUSE.
expect() {
  local want="$1" cause="$2"; shift 2
  set +e; "$yebhost" "$@" > out 2> err < /dev/null; local rc=$?; set -e
  [ "$rc" = "$want" ] || fail "yebhost $* gave $rc, wanted $want: $(cat err)"
  if [ -n "$cause" ]; then grep -qF -- "$cause" err || fail "yebhost $*: no \"$cause\" in: $(cat err)"; fi
}
#      rc cause                                   arguments
expect 2 "usage: yebhost"
expect 2 "nothing to do"                          --hidden
expect 2 "unknown argument \"--bogus\""           --bogus
expect 2 "call SESJAAKTYWNA ..."                  SESJAAKTYWNA
expect 2 "call needs an export's name"            call
expect 2 "--db needs a value"                     --db
expect 2 "did you mean SESJAAKTYWNA@FLPSCPSC"     call sesjaaktywn 1 '' ''
expect 2 "takes 3 argument(s), 1 given"           call sesjaaktywna 1
expect 2 "cannot read the password from missing"  baza=DEMO operator=ADMIN --password-file missing
expect 2 "it is empty"                            baza=DEMO operator=ADMIN --password-file empty
expect 2 "standard input ended"                   baza=DEMO operator=ADMIN haslo=-
expect 0 ""                                       --version
grep -q '^yebhost [0-9]' out || fail "--version"
expect 0 ""                                       --help
grep -q 'Exit status' out || fail "--help on stdout"
expect 0 ""                                       --db sqlite:demo.yeb call yeb_proc:checkingversions
expect 5 "needs a database: give --db SOURCE"     call POBIERZ_ZMIENNA_KONFIG '' 992 0 1/3/5 x
expect 5 "no known database named \"NOPE\""       baza=NOPE operator=ADMIN --password-file pw
expect 4 "the operator ADMIN with this password is not let in" baza=DEMO operator=ADMIN haslo=wrong
expect 4 "the operator NOBODY"                    baza=demo operator=NOBODY --password-file pw
grep -q "start of operator NOBODY on demo failed (4)" "$YEB_HOME/system.log" || fail "no refused login in the system log"
expect 0 ""                                       baza=DEMO operator=ADMIN --password-file pw
grep -qx ZAMKNIECIE_SYSTEMU out || fail "the start with a password file"
# the registry and the settings from the shell
"$yebhost" reg set 'HKCU\Software\YEB\DFiskalne' Port COM2
"$yebhost" reg set HKLM/Software/YEB/Test Count 12 --number
[ "$("$yebhost" reg get 'hkcu\software\yeb\dfiskalne' port)" = COM2 ] || fail "reg get"
[ "$("$yebhost" reg list 'HKCU\Software\YEB')" = 'DFiskalne\' ] || fail "reg list of keys"
[ "$("$yebhost" reg list HKLM/Software/YEB/Test)" = 'Count=12' ] || fail "reg list of values"
"$yebhost" reg delete 'HKCU\Software\YEB\DFiskalne' Port
expect 1 "no value \"Port\""                     reg get 'HKCU\Software\YEB\DFiskalne' Port
expect 2 "does not start with HKCU"               reg get Software/YEB x
expect 2 "is not a number"                        reg set HKLM/Software/YEB/Test Count 1x --number
expect 2 "wrong command"                          reg put HKLM/Software/YEB/Test Count 1
"$yebhost" setting set yebhost Logowanie Oper ADMIN
[ "$("$yebhost" setting get YEBHOST logowanie oper)" = ADMIN ] || fail "setting get"
# YEB_TRACE=FILE traces the calls into FILE
YEB_TRACE="$tmp/trace.log" "$yebhost" --db sqlite:demo.yeb call POBIERZ_FIRMAID > /dev/null
grep -q 'yebhost: POBIERZ_FIRMAID@F -> 1' trace.log || fail "YEB_TRACE: $(cat trace.log 2>&1)"
# haslo=- reads the password from standard input
printf 'Dem0!haslo\n' | "$yebhost" baza=DEMO operator=ADMIN haslo=- | grep -qx ZAMKNIECIE_SYSTEMU || fail "haslo=-"
# haslo= is blanked in the process's argument memory while it runs
sleep 20 | "$yebhost" --hold baza=DEMO operator=ADMIN 'haslo=Dem0!haslo' > held 2>&1 &
host_pid=$!
for _ in $(seq 100); do grep -q INICJUJSESJE held && break; sleep 0.1; done
grep -q 'INICJUJSESJE -> 0' held || { kill "$host_pid"; fail "the held start: $(cat held)"; }
if tr '\0' ' ' < "/proc/$host_pid/cmdline" | grep -q 'Dem0'; then kill "$host_pid"; fail "the password is in the process list"; fi
tr '\0' ' ' < "/proc/$host_pid/cmdline" | grep -q 'operator=ADMIN' || { kill "$host_pid"; fail "cmdline unreadable"; }
kill "$host_pid"; wait "$host_pid" 2>/dev/null || true

if [ -n "${YEB_TEST_PG:-}" ]; then
  name="yebhost_args_$$"
  psql -q "$YEB_TEST_PG" -c "CREATE DATABASE $name" >/dev/null
  uri="${YEB_TEST_PG/\/yebtest/\/$name}"
  "$yebdb" create "$uri" --name PG --admin-password-file pw > /dev/null
  # the registered entry keeps the URI's user: PGUSER and the login name play no part
  export PGUSER="no_such_role_$$"
  "$yebhost" baza=PG operator=ADMIN --password-file pw | grep -qx ZAMKNIECIE_SYSTEMU || fail "the start on PostgreSQL"
  set +e; "$yebhost" baza=PG operator=ADMIN haslo=wrong > out 2> err < /dev/null; rc=$?; set -e
  [ "$rc" = 4 ] && grep -q "not let in" err || fail "a refused login on PostgreSQL gave $rc: $(cat err)"
  # an entry without a user connects as PGUSER (else the login name): a missing role is the cause said
  "$yebdb" register PGNOUSER "postgresql:///$name?host=${uri#*host=}" > /dev/null
  expect 5 "role \"$PGUSER\" does not exist" baza=PGNOUSER operator=ADMIN --password-file pw
  # a company of a second role: made, registered and started as that role
  role="yeb_second_$$"; second="${name}_2"
  psql -q "$YEB_TEST_PG" -c "CREATE ROLE $role LOGIN" -c "CREATE DATABASE $second OWNER $role" >/dev/null
  uri2="postgresql://$role@/$second?host=${uri#*host=}"
  "$yebdb" create "$uri2" --name SECOND --admin-password-file pw > /dev/null
  grep -q "^db	SECOND	NET:$second,.*,NT=1,$role\$" "$YEB_HOME/known-databases" || fail "the role is not in the entry: $(cat "$YEB_HOME/known-databases")"
  [ "$(psql -Atq "${YEB_TEST_PG/\/yebtest/\/$second}" -c "SELECT DISTINCT tableowner FROM pg_tables WHERE schemaname = 'yeb'" 2>&1)" = "$role" ] \
    || fail "the company's tables are not the second role's"
  printf 'SELECT usename FROM pg_stat_activity WHERE datname = %s\n' "'$second'" > who.sql
  mkfifo hold
  "$yebhost" --hold baza=SECOND operator=ADMIN --password-file pw < hold > held 2>&1 &
  host_pid=$!
  exec 3> hold
  for _ in $(seq 100); do grep -q INICJUJSESJE held && break; sleep 0.1; done
  grep -q 'INICJUJSESJE -> 0' held || { kill "$host_pid"; fail "the start as the second role: $(cat held)"; }
  users="$(psql -Atq "${YEB_TEST_PG/\/yebtest/\/postgres}" -f who.sql | sort -u)"
  exec 3>&-
  wait "$host_pid" || fail "the held start as the second role ended with $?: $(cat held)"
  [ "$users" = "$role" ] || fail "the session connected as: $users"
  unset PGUSER
  psql -q "$YEB_TEST_PG" -c "DROP DATABASE $name WITH (FORCE)" -c "DROP DATABASE $second WITH (FORCE)" -c "DROP ROLE $role" >/dev/null
else
  echo "YEB_TEST_PG is not set: the PostgreSQL run is skipped"
fi
echo "yebhost arguments: ok"

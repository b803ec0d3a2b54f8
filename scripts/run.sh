#!/usr/bin/env bash
# The main job: set up, build in Release, make (or reuse) the demo company on the embedded
# database and run the module on it once. The demo company stays, registered as DEMO, so
# the README's example session goes on from it.
#
#   scripts/run.sh [--verbose] [FOLDER]
#
# FOLDER holds the demo database and its password file; default: this user's data folder
# ($YEB_HOME, else $XDG_DATA_HOME/yeb, else ~/.local/share/yeb). --verbose also shows every
# export name and every table made.
set -euo pipefail
verbose=0
folder=""
for a in "$@"; do
  case "$a" in
    --verbose|-v) verbose=1 ;;
    --help|-h) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run.sh: unknown option $a" >&2; exit 2 ;;
    *) folder="$a" ;;
  esac
done
cd "$(dirname "$0")/.."
root="$PWD"
step() { printf '\n== %s\n' "$*"; }
quiet() { if [ "$verbose" = 1 ]; then "$@"; else "$@" > /dev/null; fi; }

step "set-up and Release build (scripts/setup.sh, scripts/build.sh; benchmarks off)"
if [ "$verbose" = 1 ]; then
  scripts/setup.sh
  scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DYEB_BENCH=OFF
else
  scripts/setup.sh > /tmp/yeb-setup.$$.log 2>&1 || { cat /tmp/yeb-setup.$$.log; exit 1; }
  scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DYEB_BENCH=OFF > /tmp/yeb-build.$$.log 2>&1 ||
    { tail -40 /tmp/yeb-build.$$.log; exit 1; }
  rm -f /tmp/yeb-setup.$$.log /tmp/yeb-build.$$.log
fi
host="$root/build-release/host/yebhost"
yebdb="$root/build-release/tools/yebdb"
echo "built: $host, $yebdb and the libraries in build-release/lib"

step "the export tables of the two libraries"
if [ "$verbose" = 1 ]; then "$host" --list; fi
"$host" --list | cut -f1 | sort | uniq -c | awk '{ printf "%s exports %d procedures\n", $2, $1 }'
[ "$verbose" = 1 ] || echo "(yebhost --list shows every name)"

step "housekeeping calls: each library's registration and version check (they return nothing)"
"$host" call 'YEB_PROC:DllRegisterServer' call 'YEB_PROC:CHECKINGVERSIONS@F' \
        call 'YEB_FIS:DllRegisterServer' call 'YEB_FIS:CHECKINGVERSIONS@F'

if [ -z "$folder" ]; then
  folder="${YEB_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/yeb}"
fi
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
demo="$folder/demo.yeb"
password_file="$folder/demo-admin-password"

step "the demo company: $demo"
if [ ! -s "$password_file" ]; then
  (umask 077; printf '%s\n' 'Demo#Haslo2020' > "$password_file")
fi
if [ -e "$demo" ]; then
  quiet "$yebdb" upgrade "sqlite:$demo"
  "$yebdb" check "sqlite:$demo" > /dev/null
  "$yebdb" register DEMO "sqlite:$demo"
  echo "kept from an earlier run: brought up to date and registered as DEMO"
else
  more=(); [ "$verbose" = 0 ] || more=(--verbose)
  "$yebdb" create "sqlite:$demo" --name DEMO --admin-password-file "$password_file" "${more[@]}"
fi
echo "ADMIN's password is the first line of $password_file"

step "the module's start on DEMO as ADMIN, a call, and the close"
echo "(INICJALIZACJA_SYSTEMU -> 0: started and logged in; INICJUJSESJE -> 0: its session row is"
echo " open; POBIERZ_FIRMAID -> 1: the company's number; ZAMKNIECIE_SYSTEMU: closed)"
set +e
"$host" baza=DEMO operator=ADMIN --password-file "$password_file" call POBIERZ_FIRMAID
rc=$?
set -e
case "$rc" in
  0) echo "done: exit 0. Go on from here with the README's example session." ;;
  *) echo "the start failed with exit $rc (the README's \"Result codes\" says what it means)"; exit "$rc" ;;
esac

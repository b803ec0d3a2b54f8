#!/usr/bin/env bash
# The main job: set up, build in Release, and run the host on the embedded database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DYEB_BENCH=OFF
host=build-release/host/yebhost

echo "== export tables"
"$host" --list
echo "== housekeeping calls"
"$host" call 'YEB_PROC:DllRegisterServer' call 'YEB_PROC:CHECKINGVERSIONS@F' \
        call 'YEB_FIS:DllRegisterServer' call 'YEB_FIS:CHECKINGVERSIONS@F'

echo "== the main road on the embedded demo database"
demo="$(mktemp -d)"
trap 'rm -rf "$demo"' EXIT
export YEB_HOME="$demo/home" YEB_MACHINE_DIR="$demo/machine"
password="Demo#Haslo2020"
umask 077
printf '%s\n' "$password" > "$demo/admin-password"
build-release/tools/yebdb create "sqlite:$demo/demo.yeb" --name DEMO --admin-password-file "$demo/admin-password"
"$host" baza=DEMO operator=ADMIN haslo="$password" call 'SESJAAKTYWNA@FLPSCPSC' 1 '' ''

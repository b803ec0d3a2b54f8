#!/usr/bin/env bash
# cmake --install into a fresh prefix; the installed yebdb, yebhost, fiscal-emulator and sso-cloud run
# from there alone, with no build folder in sight.
set -euo pipefail
build="$1"; tmp="$2/install_$$"
rm -rf "$tmp"; mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" > /dev/null
p="$tmp/prefix"
for f in bin/yebhost bin/yebdb bin/fiscal-emulator bin/sso-cloud lib/libyeb_sso_cloud.so lib/libyeb_proc.so lib/libyeb_fis.so lib/libyeb_platform.so \
         share/yeb/exports.txt share/doc/yeb/README.md; do
  [ -e "$p/$f" ] || { echo "FAIL: $f not installed"; exit 1; }
done
outside="$(ldd "$p/bin/yebhost" | grep libyeb | grep -vF "$p/" || true)"
[ -z "$outside" ] || { echo "FAIL: the installed yebhost takes libraries from elsewhere: $outside"; exit 1; }
export HOME="$tmp/home" YEB_MACHINE_DIR="$tmp/machine"
unset YEB_HOME XDG_DATA_HOME YEB_LIB_DIR
cd "$tmp"
printf 'Dem0!haslo\n' > pw
"$p/bin/yebdb" create sqlite:firma.yeb --name FIRMA --admin-password-file pw > /dev/null
"$p/bin/yebhost" baza=FIRMA operator=ADMIN --password-file pw call POBIERZ_FIRMAID > out
grep -q 'POBIERZ_FIRMAID@F -> 1' out || { echo "FAIL: the installed start: $(cat out)"; exit 1; }
YEB_FISCAL_EMULATOR_STATE="$tmp/fe/state" "$p/bin/fiscal-emulator" status > out
grep -q '^online=' out || { echo "FAIL: the installed emulator"; exit 1; }
outside="$(ldd "$p/lib/libyeb_sso_cloud.so" | grep libyeb | grep -vF "$p/" || true)"
[ -z "$outside" ] || { echo "FAIL: the installed sign-on component takes libraries from elsewhere: $outside"; exit 1; }
YEB_SSO_CLOUD_STATE="$tmp/sso/state.json" "$p/bin/sso-cloud" add jan --password-file pw
[ "$(YEB_SSO_CLOUD_STATE="$tmp/sso/state.json" "$p/bin/sso-cloud" tokens)" = "jan	-" ] || { echo "FAIL: the installed sign-on cloud"; exit 1; }
echo "install: ok"

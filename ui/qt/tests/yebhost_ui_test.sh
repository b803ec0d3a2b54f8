#!/usr/bin/env bash
# yebhost's choice of where windows go (--ui), on the virtual X server xvfb_run.sh starts:
# the desktop library is loaded and ended cleanly, a start shows its splash there, and
# without a display the desktop is refused when asked for and left out when not.
set -euo pipefail
yebhost="$1"; yebdb="$2"; tmp="$3/yebhost_ui_$$"
rm -rf "$tmp"; mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT
export YEB_HOME="$tmp/home" YEB_MACHINE_DIR="$tmp/machine"
cd "$tmp"
printf 'Dem0!haslo\n' > pw
"$yebdb" create sqlite:demo.yeb --name DEMO --admin-password-file pw > /dev/null
fail() { echo "FAIL: $*"; exit 1; }

# expect RC CAUSE ARG...: the exit status and a line of stderr holding CAUSE.
expect() {
  local want="$1" cause="$2"; shift 2
  set +e; "$@" > out 2> err < /dev/null; local rc=$?; set -e
  [ "$rc" = "$want" ] || fail "$* gave $rc, wanted $want: $(cat err)"
  if [ -n "$cause" ]; then grep -qF -- "$cause" err || fail "$*: no \"$cause\" in: $(cat err)"; fi
}
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY)
#      rc cause                                       command
expect 2 "--ui takes qt, terminal or hidden, not x"  "$yebhost" --ui x --db sqlite:demo.yeb call yeb_proc:checkingversions
expect 2 "--ui needs qt, terminal or hidden"         "$yebhost" --ui
expect 1 "no desktop for the windows: no display"    "${nodisplay[@]}" "$yebhost" --ui qt --db sqlite:demo.yeb call yeb_proc:checkingversions
# A display named by the environment but out of reach: the windows go hidden, the call is made.
expect 0 "cannot reach the X display :999"           env DISPLAY=:999 "$yebhost" --db sqlite:demo.yeb call yeb_proc:checkingversions
expect 0 ""                                          "${nodisplay[@]}" "$yebhost" --db sqlite:demo.yeb call yeb_proc:checkingversions
[ -s err ] && fail "a run without a display said: $(cat err)"
# On the desktop: the library loads, the start shows its splash and the login passes.
expect 0 ""                                          "$yebhost" --ui qt --db sqlite:demo.yeb call yeb_proc:checkingversions
expect 0 ""                                          "$yebhost" baza=DEMO operator=ADMIN --password-file pw
grep -q ZAMKNIECIE_SYSTEMU out || fail "the start on the desktop did not close the system: $(cat out)"
echo "yebhost_ui: ok"

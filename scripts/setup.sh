#!/usr/bin/env bash
# Installs what building and testing need on Debian 12. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev sqlite3 libpq-dev postgresql postgresql-contrib
  libssl-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libncurses-dev fontconfig libfontconfig-dev tmux
  clang-14 libclang-rt-14-dev
  # the desktop backend and its screenshot tests: Qt 6 Widgets with its X11 plugin, a
  # virtual X server, and the fonts the reference pictures are drawn with
  qt6-base-dev qt6-qpa-plugins libxcb1-dev xvfb xauth fonts-dejavu-core fonts-dejavu-extra
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

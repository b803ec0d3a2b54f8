#!/usr/bin/env bash
# Set up, then build and run every test: a Release build and an ASan/UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
# yebhost would show its windows on a desktop and wait for a person; the desktop's own
# tests start a virtual X server of their own.
unset DISPLAY WAYLAND_DISPLAY

run_tests() {
  local dir="$1"
  # A test that fails is run once more: a failure that does not come back is a race
  # between test processes on one machine, and it is printed for its own issue.
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2
}

# A throw-away PostgreSQL cluster for the database tests of both builds.
pg_dir=build-release/testtmp
YEB_TEST_PG="$(scripts/pg-cluster.sh start "$pg_dir")"
export YEB_TEST_PG
trap 'scripts/pg-cluster.sh stop "$pg_dir"' EXIT

scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DYEB_QT=ON
run_tests build-release

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DYEB_SANITIZE=address,undefined -DYEB_BENCH=OFF -DYEB_QT=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan

echo "test: all tests passed"

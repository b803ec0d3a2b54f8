#!/usr/bin/env bash
# scripts/build.sh DIR [cmake options...]: configures and builds one build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"; shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
ninja -C "$dir"

#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Kestrel and runs the most complete program that
# exists so far (see the README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
exec scripts/run-headless.sh

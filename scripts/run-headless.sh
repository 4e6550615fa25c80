#!/usr/bin/env bash
# Until the program's window exists, the most complete thing Kestrel has is its test suite on
# the private services: run it and show what it proves.
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/with-test-services.sh ctest --test-dir build --output-on-failure "$@"

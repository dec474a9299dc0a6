#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh asan
cd build/asan
export LSAN_OPTIONS="suppressions=$(cd ../.. && pwd)/tests/lsan.supp"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

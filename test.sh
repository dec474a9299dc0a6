#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configuration and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh asan
cd build/asan
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

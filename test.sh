#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer configuration and runs every test; then runs
# the tests that cannot work under the sanitizers (address-space limits) in the release build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh asan
(
    cd build/asan
    export LSAN_OPTIONS="suppressions=$(cd ../.. && pwd)/tests/lsan.supp"
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600
)
scripts/build.sh release ui_tests nemtrak_tests
cd build/release
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -R 'AddressSpace|CoreLineStore'

#!/usr/bin/env bash
# Configures and builds one configuration: build.sh release | asan [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
config="${1:-release}"
shift || true
dir="build/$config"
case "$config" in
    release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DUI_SANITIZE=ON) ;;
    *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
fi
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"

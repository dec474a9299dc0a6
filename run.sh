#!/usr/bin/env bash
# Installs what is missing, builds, and starts a program: ./run.sh comparator | ./run.sh Nemtrak
set -euo pipefail
cd "$(dirname "$0")"
program="${1:-}"
case "$program" in
    comparator|Nemtrak) ;;
    *) echo "usage: ./run.sh comparator | ./run.sh Nemtrak" >&2; exit 2 ;;
esac
scripts/setup.sh
scripts/build.sh release "$program"
exe="build/release/$program/$program"
if [ ! -x "$exe" ]; then
    echo "$program is not built yet" >&2
    exit 1
fi
shift
exec "$exe" "$@"

#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build, and a
# build with AddressSanitizer + UndefinedBehaviorSanitizer.
#   SKIP_SANITIZE=1 scripts/test.sh   only the normal build
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

JOBS=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

run_suite() {
  local dir=$1; shift
  echo "=== building ${dir}"
  cmake -S . -B "${dir}" -G Ninja "$@" >/dev/null
  cmake --build "${dir}" -j "${JOBS}"
  echo "=== testing ${dir}"
  ctest --test-dir "${dir}" --output-on-failure -j "${JOBS}" --timeout 300
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${SKIP_SANITIZE:-0}" != "1" ]; then
  run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON -DGAME_BENCHMARKS=OFF
fi

#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build, and a
# build with AddressSanitizer + UndefinedBehaviorSanitizer (both with the developer tools).
# Then builds the game as scripts/run.sh does (build/game, developer tools off) and checks
# that it holds no developer-tool code, and runs the fuzz targets briefly (scripts/fuzz.sh).
#   SKIP_SANITIZE=1 scripts/test.sh   no sanitizer build
#   SKIP_FUZZ=1 scripts/test.sh       no fuzz step
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

JOBS=${JOBS:-$(nproc)}
export JOBS
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

step() {
  local name=$1; shift
  local start=$SECONDS
  "$@"
  echo "=== ${name}: $((SECONDS - start)) s"
}

run_suite() {
  local dir=$1; shift
  echo "=== building ${dir}"
  cmake -S . -B "${dir}" -G Ninja -DGAME_DEVTOOLS=ON "$@" >/dev/null
  cmake --build "${dir}" -j "${JOBS}"
  echo "=== testing ${dir}"
  ctest --test-dir "${dir}" --output-on-failure -j "${JOBS}" --timeout 300
}

# The release game must hold no developer-tool code: every symbol of devtools/ lives in
# namespace devtools, which the test build's game holds (so the check can see it).
check_game_without_devtools() {
  cmake -S . -B build/game -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGAME_DEVTOOLS=OFF -DGAME_TESTS=OFF -DGAME_BENCHMARKS=OFF >/dev/null
  cmake --build build/game -j "${JOBS}" --target game
  local with without
  with=$(nm -C build/release/app/game)
  without=$(nm -C build/game/app/game)
  if ! grep -q 'devtools::' <<<"${with}"; then
    echo "check: the test build's game holds no devtools:: symbol; the check would prove nothing" >&2
    return 1
  fi
  if grep 'devtools::' <<<"${without}"; then
    echo "check: the game built without GAME_DEVTOOLS holds developer-tool code (above)" >&2
    return 1
  fi
  echo "check: build/game/app/game holds no developer-tool code"
}

step "release build and tests" run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${SKIP_SANITIZE:-0}" != "1" ]; then
  step "sanitizer build and tests" run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON -DGAME_BENCHMARKS=OFF
fi
step "game without developer tools" check_game_without_devtools
if [ "${SKIP_FUZZ:-0}" != "1" ]; then
  step "fuzz build and runs" bash scripts/fuzz.sh
fi

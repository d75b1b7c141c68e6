#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang + libFuzzer + AddressSanitizer + UndefinedBehavior-
# Sanitizer, in build/fuzz) and runs each one over its seed corpus (fuzz/corpus/<name>/)
# and then a fixed number of new inputs. A crash, a leak, a timeout or a sanitizer report
# fails the run; the input that did it is kept as build/fuzz/artifacts/<name>-*.
#   scripts/fuzz.sh                    every target, FUZZ_RUNS (default 2000) inputs each
#   scripts/fuzz.sh --long [NAME...]   FUZZ_SECONDS (default 300) seconds each, by hand
#   scripts/fuzz.sh NAME...            only those targets
# The inputs a run finds are kept in build/fuzz/work/<name>/ (not committed).
set -euo pipefail
cd "$(dirname "$0")/.."

long=0
if [ "${1:-}" = "--long" ]; then long=1; shift; fi
JOBS=${JOBS:-$(nproc)}
BUILD=build/fuzz

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B "${BUILD}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGAME_FUZZ=ON -DGAME_TESTS=OFF -DGAME_BENCHMARKS=OFF -DGAME_DEVTOOLS=OFF >/dev/null
cmake --build "${BUILD}" -j "${JOBS}" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then mapfile -t targets < "${BUILD}/fuzz/fuzz_targets.txt"; fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}:suppressions=$PWD/fuzz/ubsan.supp
mkdir -p "${BUILD}/artifacts"
failed=()
for name in "${targets[@]}"; do
  exe="${BUILD}/fuzz/fuzz_${name}"
  seeds="fuzz/corpus/${name}"
  work="${BUILD}/work/${name}"
  if [ ! -x "${exe}" ] || [ ! -d "${seeds}" ]; then
    echo "fuzz: no target or no seed corpus for '${name}'" >&2
    failed+=("${name}")
    continue
  fi
  mkdir -p "${work}"
  if [ "${long}" = "1" ]; then
    limit=(-max_total_time="${FUZZ_SECONDS:-300}")
  else
    limit=(-runs="${FUZZ_RUNS:-2000}" -seed=1)
  fi
  start=$SECONDS
  log="${BUILD}/artifacts/${name}.log"
  if "${exe}" "${limit[@]}" -timeout=20 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 \
       -artifact_prefix="${BUILD}/artifacts/${name}-" "${work}" "${seeds}" >"${log}" 2>&1; then
    echo "fuzz: ${name} passed ($((SECONDS - start)) s)"
  else
    echo "fuzz: ${name} FAILED ($((SECONDS - start)) s); the log follows" >&2
    tail -n 60 "${log}" >&2
    failed+=("${name}")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets passed"

#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it on the sample content: in a window
# where there is a display, headless (120 frames) otherwise. Extra arguments go to the game
# (see `build/release/app/game --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "${JOBS:-$(nproc)}" --target game
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/app/game "$@"
else
  exec build/release/app/game --headless --frames 120 "$@"
fi

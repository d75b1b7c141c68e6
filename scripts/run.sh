#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it on the sample content: in a window
# where there is a display, headless (120 frames) otherwise. Extra arguments go to the game
# (see `build/release/app/game --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "${JOBS:-$(nproc)}" --target game expansion_archive
# The store's expansion archive, where the host stand-in's storage folder keeps it.
mkdir -p /tmp/isorpg-storage/Android/obb/com.isorpg.game
cp -p build/release/expansion/Android/obb/com.isorpg.game/main.1.com.isorpg.game.obb \
  /tmp/isorpg-storage/Android/obb/com.isorpg.game/
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/app/game "$@"
else
  exec build/release/app/game --headless --frames 120 "$@"
fi

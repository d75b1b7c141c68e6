#!/usr/bin/env bash
# Installs what is missing, builds the game (a release build without the developer tools,
# in build/game) and runs it on the sample content: in a window where there is a display,
# headless (120 frames) otherwise. Extra arguments go to the game
# (see `build/game/app/game --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/game -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGAME_DEVTOOLS=OFF -DGAME_TESTS=OFF -DGAME_BENCHMARKS=OFF >/dev/null
cmake --build build/game -j "${JOBS:-$(nproc)}" --target game expansion_archive
# The store's expansion archive, where the host stand-in's storage folder keeps it.
mkdir -p /tmp/isorpg-storage/Android/obb/com.isorpg.game
cp -p build/game/expansion/Android/obb/com.isorpg.game/main.1.com.isorpg.game.obb \
  /tmp/isorpg-storage/Android/obb/com.isorpg.game/
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/game/app/game "$@"
else
  exec build/game/app/game --headless --frames 120 "$@"
fi

#!/usr/bin/env bash
# Renders every screen to PNG into docs/screenshots (offscreen, no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build/tools -G Ninja -DORBHAVEN_DEV_OVERRIDES=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/tools -j"$(nproc)" --target orbhaven-screenshots
QT_QPA_PLATFORM=offscreen build/tools/tools/screenshots/orbhaven-screenshots docs/screenshots

#!/usr/bin/env bash
# Installs what is needed, builds the installer with the development overrides and runs it on
# the simulated Ubuntu road.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build/demo -G Ninja -DORBHAVEN_DEV_OVERRIDES=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/demo -j"$(nproc)"

export ORBHAVEN_SYSTEM=linux ORBHAVEN_DISTRIBUTION=Ubuntu ORBHAVEN_PROCESSOR=x86_64
exec build/demo/src/orbhaven-installer

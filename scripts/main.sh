#!/usr/bin/env bash
# Sets the machine up, builds the deliverables in release form and installs them
# into a local folder (./dist) laid out like the real install folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh

build=$top/build
dist=$top/dist
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQZ_BUILD_TESTS=OFF \
      -DTQZ_INSTALL_DIR="$dist" >/dev/null
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$dist" >/dev/null
echo "installed into $dist:"
(cd "$dist" && find . -type f | sort)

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

# The first user-facing tool, run as a user on this machine would run it: with
# no arguments it prints its format and the current trace settings. A
# temporary HOME keeps the run away from the real user's settings.
demo_home=$(mktemp -d)
trap 'rm -rf "$demo_home"' EXIT
echo
echo "running $dist/bin/tqztrc:"
HOME="$demo_home" "$dist/bin/tqztrc"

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

# tqzping checks the servers of a host; with no real host here it checks the
# simulated one the tests use (it binds the standard ports of a loopback
# address of its own, which needs root). The host stops at the end of its
# input.
echo
echo "running $dist/bin/tqzping against the simulated host:"
coproc HOSTSIM { PYTHONPATH="$top/tests/hostsim" /usr/bin/python3 -m hostsim --log "$demo_home/hostsim.log" 2>&1; }
if read -r ready address <&"${HOSTSIM[0]}" && [ "$ready" = READY ]; then
  status=0
  HOME="$demo_home" "$dist/bin/tqzping" "$address" || status=$?
  echo "tqzping exit status: $status"
else
  echo "the simulated host did not start (it needs root for its ports); tqzping not run"
fi
eval "exec ${HOSTSIM[1]}>&-"
wait "$HOSTSIM_PID" || true

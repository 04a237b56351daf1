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

# The driver as an application meets it: unixODBC's isql connects by a data
# source to the simulated host (tests/hostsim, on a loopback address of its
# own), signs on, runs a query over a small table of the host's database and
# prints its rows, and disconnects. The odbcinst.ini section the install put
# into $dist/etc and a throwaway odbc.ini name the driver just installed.
echo
echo "querying with isql through $dist/lib/libtqzodbc.so the simulated host:"
demo_odbc=$demo_home/odbc
mkdir -p "$demo_odbc"
coproc HOSTSIM { PYTHONPATH="$top/tests/hostsim" PYTHONDONTWRITEBYTECODE=1 \
                 /usr/bin/python3 -m hostsim --log "$demo_odbc/host.log"; }
if ! read -r ready address <&"${HOSTSIM[0]}" || [ "$ready" != READY ]; then
  echo "the simulated host did not start (it needs root for its ports)" >&2
  exit 1
fi
echo '{"cmd": "security", "level": 2, "users": {"DEMO": "Demo1234"}}' >&"${HOSTSIM[1]}"
read -r _answer <&"${HOSTSIM[0]}"
cat >&"${HOSTSIM[1]}" <<'JSON'
{"cmd": "database", "sql": ["CREATE TABLE ORDERS (ID INTEGER, ITEM VARCHAR(20), PRICE DECIMALTEXT(9,2), SHIPPED DATE)", "INSERT INTO ORDERS VALUES (1, 'Caf\u00e9 beans', '12.50', '2024-02-29'), (2, 'Tea', '3.75', NULL)"]}
JSON
read -r _answer <&"${HOSTSIM[0]}"
cp "$dist/etc/odbcinst.ini" "$demo_odbc/odbcinst.ini"
printf '[DEMO]\nDriver = Morvanta ODBC\nSystem = %s\nTimeout = 20\nLoginTimeout = 20\n' "$address" \
  >"$demo_odbc/odbc.ini"
status=0
echo "SELECT ID, ITEM, PRICE, SHIPPED FROM ORDERS ORDER BY ID" |
  HOME="$demo_home" ODBCSYSINI="$demo_odbc" ODBCINI="$demo_odbc/odbc.ini" LC_ALL=C.UTF-8 \
  isql -v -b DEMO DEMO Demo1234 || status=$?
eval "exec ${HOSTSIM[1]}>&-"
wait "$HOSTSIM_PID" || true
echo "the simulated host logged:"
grep -o '"event": "\(start_server\|server_attributes\|sql_request\|end_template\)"' "$demo_odbc/host.log" | sort | uniq -c
exit "$status"

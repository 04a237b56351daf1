#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: packages already present are not touched, and it stays quiet then.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev openssl libicu-dev icu-devtools libfribidi-dev python3-bidi
  python3 util-linux
  unixodbc unixodbc-dev odbcinst python3-pyodbc
  # iODBC's runtime only, for the tests under its driver manager: its -dev
  # package conflicts with unixodbc-dev and must never be installed.
  libiodbc2
  libpython3.11-testsuite
  llvm lld clang
  strace
  valgrind
  # A test that finds a process hung shows its threads' stacks, and tells a
  # child hung in the thread sanitizer's heap after a fork by them.
  gdb
  locales
  netbase
  libsqliteodbc
  php8.2-cli php8.2-odbc
  qt6-base-dev libqt6sql6-odbc
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A locale that `locale -a` lists as one matching PATTERN (case aside),
# generated from its LINE of /etc/locale.gen when it is missing.
ensure_locale() {
  local pattern="$1" line="$2"
  if locale -a 2>/dev/null | grep -qix "$pattern"; then return; fi
  echo "setup: generating the ${line% *} locale"
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  if grep -qx "# *$line" /etc/locale.gen 2>/dev/null; then
    "${sudo_cmd[@]}" sed -i "s/^# *\($line\)\$/\1/" /etc/locale.gen
  elif ! grep -qx "$line" /etc/locale.gen 2>/dev/null; then
    echo "$line" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
}

# The comma-locale tests of the host data conversions run under de_DE.UTF-8.
ensure_locale 'de_DE\.utf-\?8' "de_DE.UTF-8 UTF-8"
# The round-trip rows of a Latin-1 client chosen by its locale run under
# de_DE.ISO-8859-1 (they build it for themselves when it is missing, slower).
ensure_locale 'de_DE\.iso-\?8859-\?1' "de_DE ISO-8859-1"

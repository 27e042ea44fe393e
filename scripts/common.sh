# Shared by the scripts; to be sourced.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# A compiler needs up to a gigabyte.
jobs=$(awk -v cores="$(nproc)" '/^MemTotal/ { n = int($2 / 1048576); print n < 1 ? 1 : n < cores ? n : cores }' /proc/meminfo)

install_missing_packages() {
  local package missing=() as_root=()
  for package in $(sed 's/#.*//' "$root/scripts/packages.txt"); do
    dpkg-query -W -f '${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing ${missing[*]}"
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build PRESET [TARGET...]
build() (
  cd "$root"
  local preset=$1 werror=OFF
  shift
  [[ -z ${CI:-} ]] || werror=ON
  cmake --preset "$preset" -DINKCOUNT_WERROR=$werror --log-level=WARNING >/dev/null
  cmake --build --preset "$preset" --parallel "$jobs" ${1:+--target "$@"}
)

# run_tests PRESET [CTEST ARGUMENT...]
run_tests() (
  cd "$root"
  ctest --parallel "$jobs" --preset "$@"
)

#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the Debian packages need
# (cpack's DEB generator runs `file` and dpkg-shlibdeps; check-package.sh runs dpkg-architecture).
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git help2man desktop-file-utils
    file dpkg-dev
    libpugixml-dev libexpat1-dev libzip-dev zlib1g-dev libisal-dev
    libspdlog-dev libfmt-dev libcli11-dev nlohmann-json3-dev
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y --no-install-recommends "${missing[@]}"

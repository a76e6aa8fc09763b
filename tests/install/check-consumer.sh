#!/usr/bin/env bash
# Installs the libraries of a build tree into a scratch prefix and uses them from outside, as
# another project would: the CMake project in consumer/ through find_package(Zarnik), and the
# same program compiled with the flags of `pkg-config --cflags --libs zarnik-spreadsheet`. Both
# must print the size of the workbook's first sheet, and pkg-config must give the version of the
# build.
#
# usage: check-consumer.sh BUILD_DIR SCRATCH
set -euo pipefail

build=$(realpath "$1") scratch=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# A header row, three rows of values, two empty rows and one more row, six columns wide.
workbook="$here/../data/xlsx/values_and_colours.xlsx"
expected="Waarden: 7 x 6"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[[ ! -d "$scratch/home" ]] || chmod u+w "$scratch/home"
rm -rf "$scratch"
mkdir -p "$scratch"
prefix="$scratch/prefix"
for component in dev libraries; do
    cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done

home="$scratch/home"
mkdir -p "$home"
chmod 555 "$home"
trap 'chmod u+w "$home"' EXIT

expect_output() {
    local what=$1 output environment
    shift
    for environment in "HOME=$home" "HOME=$scratch/no-such-home" "-u HOME"; do
        # Word splitting of the environment is intended.
        # shellcheck disable=SC2086
        output=$(env $environment "$@") || fail "$what with $environment: exit $?"
        [[ "$output" == "$expected" ]] ||
            fail "$what with $environment printed '$output', expected '$expected'"
    done
    [[ -z "$(ls -A "$home")" ]] || fail "$what created in HOME: $(ls -A "$home")"
    [[ ! -e "$scratch/no-such-home" ]] || fail "$what created the missing HOME"
    echo "ok: $what: $output"
}

# The installed headers include nothing beyond the standard library and each other.
if grep -rnE '#\s*include\s*<(pugixml|expat|zip|spdlog|fmt|nlohmann|CLI|Q)' "$prefix/include"; then
    fail "an installed header includes a third-party header"
fi
for internal in core/Xml.h core/XmlEvents.h core/ZipArchive.h spreadsheet/decoder/XlsxDecoder.h; do
    [[ ! -e "$prefix/include/zarnik/$internal" ]] || fail "$internal is installed"
done

# ---- CMake ----
cmake -S "$here/consumer" -B "$scratch/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/cmake.log" 2>&1 ||
    { cat "$scratch/cmake.log"; fail "configuring the consumer project"; }
cmake --build "$scratch/cmake" >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; fail "building the consumer project"; }
expect_output "find_package(Zarnik)" "$scratch/cmake/first-sheet-size" "$workbook"

# ---- pkg-config ----
pc=$(find "$prefix" -name zarnik-spreadsheet.pc)
[[ -n "$pc" ]] || fail "no zarnik-spreadsheet.pc installed"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
pc_version=$(pkg-config --modversion zarnik-spreadsheet)
[[ "$pc_version" == "$version" ]] || fail "pkg-config version '$pc_version', expected '$version'"
libdir=$(pkg-config --variable=libdir zarnik-spreadsheet)
# Word splitting of the flags is intended.
# shellcheck disable=SC2046
"${CXX:-c++}" -std=c++20 "$here/consumer/main.cpp" -o "$scratch/pkg-config-first-sheet-size" \
    $(pkg-config --cflags --libs zarnik-spreadsheet) ||
    fail "compiling with pkg-config --cflags --libs"
expect_output "pkg-config" env LD_LIBRARY_PATH="$libdir" "$scratch/pkg-config-first-sheet-size" \
    "$workbook"

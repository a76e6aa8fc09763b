#!/usr/bin/env bash
# Makes the Debian packages from a clean checkout of the committed tree (`cpack --preset deb`)
# and checks what they declare and hold: the version of the build, the tools with their man
# pages, the window's menu entry and icon, the Debian packages the executables load, and the
# -dev package with libraries, headers, CMake package and pkg-config file.
#
# usage: check-package.sh SCRATCH   (run inside the repository)
set -euo pipefail

scratch=$(realpath -m "$1")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch/src"
git archive HEAD | tar -x -C "$scratch/src"
cd "$scratch/src"
cmake --preset package >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
cmake --build --preset package -j "$(nproc)" >"$scratch/build.log" 2>&1 ||
    { tail -n 50 "$scratch/build.log"; exit 1; }
cpack --preset deb >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
arch=$(dpkg --print-architecture)
tools=build/package/zarnik_${version}_${arch}.deb
dev=build/package/zarnik-dev_${version}_${arch}.deb
for deb in "$tools" "$dev"; do
    [[ -f "$deb" ]] || fail "no $deb"
    [[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "$deb: version is not $version"
done

# Holds every path given, one per argument, as dpkg-deb lists them ("./usr/bin/...").
expect_files() {
    local deb=$1 listing
    shift
    listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
    for path in "$@"; do
        grep -qxF "./$path" <<<"$listing" || fail "$deb lacks $path"
    done
}

expect_files "$tools" \
    usr/bin/sheet-dump usr/bin/multipress-import usr/bin/multipress-import-gui \
    usr/share/man/man1/sheet-dump.1.gz usr/share/man/man1/multipress-import.1.gz \
    usr/share/man/man1/multipress-import-gui.1.gz \
    usr/share/applications/multipress-import-gui.desktop \
    usr/share/icons/hicolor/scalable/apps/multipress-import-gui.svg
# The executables load these from Debian; the reader itself is linked in.
depends=$(dpkg-deb -f "$tools" Depends)
depended=$(sed -e 's/ ([^)]*)//g' -e 's/, /\n/g' <<<"$depends")
for package in libzip4 libisal2 libexpat1 libqt6widgets6 libstdc++6; do
    grep -qxF "$package" <<<"$depended" || fail "$tools does not depend on $package: $depends"
done
! grep -q zarnik <<<"$depended" || fail "$tools depends on a package of its own: $depends"

libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expect_files "$dev" \
    "$libdir/libzarnik_core.a" "$libdir/libzarnik_spreadsheet.a" \
    "$libdir/cmake/Zarnik/ZarnikConfig.cmake" "$libdir/cmake/Zarnik/ZarnikConfigVersion.cmake" \
    "$libdir/cmake/Zarnik/ZarnikTargets.cmake" "$libdir/cmake/Zarnik/ZarnikDependencies.cmake" \
    "$libdir/pkgconfig/zarnik-spreadsheet.pc" \
    usr/include/zarnik/core/Version.h usr/include/zarnik/spreadsheet/Spreadsheet.h
mkdir -p "$scratch/dev"
dpkg-deb -x "$dev" "$scratch/dev"
grep -qx "prefix=/usr" "$scratch/dev/$libdir/pkgconfig/zarnik-spreadsheet.pc" ||
    fail "the pkg-config file of $dev does not point at /usr"

echo "ok: $(basename "$tools") $(basename "$dev")"
echo "Depends: $depends"

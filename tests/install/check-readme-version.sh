#!/usr/bin/env bash
# The version in the README is the one of the build: no package file name with a version of its
# own, and every find_package(Zarnik X.Y) of the README and of the consumer project asks for the
# major and minor version of the build.
#
# usage: check-readme-version.sh SOURCE_DIR VERSION
set -euo pipefail

source=$1 version=$2
major_minor=${version%.*}
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for file in "$source/README.md" "$source/tests/install/consumer/CMakeLists.txt"; do
    while IFS= read -r line; do
        fail "$file names a package of a fixed version: $line"
    done < <(grep -nE 'zarnik(-dev)?_[0-9]+\.[0-9]+' "$file" || true)
    while IFS= read -r asked; do
        [[ "$asked" == "$major_minor" ]] ||
            fail "$file asks for Zarnik $asked, the build is $version"
    done < <(grep -oE 'find_package\(Zarnik [0-9.]+' "$file" | awk '{print $2}')
done
[[ "$failures" -eq 0 ]] && echo "ok: the README speaks of version $version"

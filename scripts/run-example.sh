#!/usr/bin/env bash
# Builds multipress-import and runs the import job on the example data in examples/data: the
# preview is printed and the output file is written into a copy of the data folder.
#
# Everything happens under build/example-run, in a copy of the data folder. The job needs no
# folder of the user's and creates nothing in the home folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh

echo "== building multipress-import (preset dev)"
cmake --preset dev >/dev/null
cmake --build --preset dev --target multipress-import -j "$(nproc)"

run=$root/build/example-run
rm -rf "$run"
mkdir -p "$run"
cp -R examples/data "$run/data"

echo "== running on $run/data"
"$root/build/dev/apps/import/multipress-import" --data-dir "$run/data"
echo
echo "== output written to $run/data/multipress.tsv"

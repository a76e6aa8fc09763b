#!/bin/sh
# Rebuilds the ods fixtures of this folder from the flat OpenDocument sources in source/ by
# letting LibreOffice Calc open and save them, so the fixtures are real Calc output.
# Needs LibreOffice (soffice) on the PATH. Run from anywhere; the fixtures are then reviewed
# and committed, never rebuilt by the build.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A scratch profile keeps the user's own LibreOffice settings out of the files.
HOME="$scratch/home"
mkdir -p "$HOME"
export HOME

for source in "$here"/source/*.fods; do
    soffice --headless --norestore --convert-to ods --outdir "$scratch/out" "$source" >/dev/null
done
cp "$scratch"/out/*.ods "$here"/
ls -l "$here"/*.ods

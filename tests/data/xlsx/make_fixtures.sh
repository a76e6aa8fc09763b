#!/bin/sh
# Rebuilds the LibreOffice-written workbooks of this folder from their flat ODS sources.
# Needs LibreOffice (soffice) on the PATH; runs it headless with a throw-away profile.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for source in "$here"/*.fods; do
    HOME="$scratch" soffice --headless -env:UserInstallation=file://"$scratch"/profile \
        --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$scratch" "$source" >/dev/null
    name=$(basename "$source" .fods)
    cp "$scratch/$name.xlsx" "$here/$name.xlsx"
done

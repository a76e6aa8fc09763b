#!/bin/sh
# Rebuilds the office exports of this folder from the flat OpenDocument sources in source/ by
# letting LibreOffice Calc save them as its users do: postcodes.xlsx and postcodes.ods (numbers
# under the formats 00000 and 0000000000), and bank-windows-1252.csv (the "Text CSV" filter with
# semicolons, double quotes and the Western Europe (Windows-1252) character set).
# Needs LibreOffice (soffice) on the PATH. The fixtures are reviewed and committed, never
# rebuilt by the build.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A scratch profile keeps the user's own LibreOffice settings out of the files.
HOME="$scratch/home"
mkdir -p "$HOME"
export HOME

soffice --headless --norestore --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$scratch/out" \
    "$here/source/postcodes.fods" >/dev/null
soffice --headless --norestore --convert-to ods --outdir "$scratch/out" \
    "$here/source/postcodes.fods" >/dev/null
# Filter options: separator 59 (;), quote 34 ("), character set 1 (Windows-1252), first line 1.
soffice --headless --norestore --convert-to 'csv:Text - txt - csv (StarCalc):59,34,1,1' \
    --outdir "$scratch/out" "$here/source/bank.fods" >/dev/null
cp "$scratch/out/postcodes.xlsx" "$scratch/out/postcodes.ods" "$here/"
cp "$scratch/out/bank.csv" "$here/bank-windows-1252.csv"
ls -l "$here"/postcodes.* "$here"/bank-windows-1252.csv

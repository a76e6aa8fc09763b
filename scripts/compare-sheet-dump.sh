#!/usr/bin/env bash
# Compares two sheet-dump binaries on every workbook of a folder: `--raw` and `--format json`,
# standard output, standard error and exit status, byte for byte. Prints each difference and a
# count; exits 1 when any output differs.
#   scripts/compare-sheet-dump.sh OLD_SHEET_DUMP NEW_SHEET_DUMP FOLDER
set -euo pipefail
old=$1 new=$2 folder=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=0 same=0 differ=0
run() { # binary file mode tag
    local status=0
    "$1" $3 "$2" > "$work/$4.out" 2> "$work/$4.err" || status=$?
    echo "$status" > "$work/$4.status"
}
while IFS= read -r -d '' file; do
    files=$((files + 1))
    for mode in --raw "--format json"; do
        run "$old" "$file" "$mode" old
        run "$new" "$file" "$mode" new
        if cmp -s "$work/old.out" "$work/new.out" && cmp -s "$work/old.err" "$work/new.err" &&
            cmp -s "$work/old.status" "$work/new.status"; then
            same=$((same + 1))
        else
            differ=$((differ + 1))
            echo "DIFFERS: $mode $file"
        fi
    done
done < <(find "$folder" -type f \( -iname '*.xlsx' -o -iname '*.xlsm' -o -iname '*.ods' \) -print0 | sort -z)
echo "workbooks: $files, outputs identical: $same, differing: $differ"
[ "$differ" -eq 0 ]

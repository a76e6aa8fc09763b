#!/usr/bin/env bash
# The import job's peak memory against the data it reads: for supplier lists of 20,000 and
# 200,000 rows (grown from the example lists, every row's import mark kept) with their accounts,
# the peak RSS of multipress-import beside the size of the tsv that sheet-dump writes for the
# two lists, and the job on the example lists, whose peak is the fixed part. Each job writes a
# fresh file (no earlier output to compare with). Peaks from /usr/bin/time; times are one run.
#
# usage: bench/job-memory.sh [BUILD_DIR]     (default build/release)
# environment: SIZES ("20000 200000")
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
import=$build/apps/import/multipress-import
dump=$build/apps/sheetdump/sheet-dump
work=$build/job-memory
SIZES=${SIZES:-20000 200000}
mkdir -p "$work"

# Peak RSS in MB and wall seconds of a command, its output thrown away.
measure() {
    /usr/bin/time -f '%M %e' -o "$work/time.txt" "$@" >/dev/null 2>&1
    read -r kb seconds <"$work/time.txt"
    echo "$((kb / 1024)) $seconds"
}

examples=$root/examples/data-csv/2022-08-30
rm -f "$work/example.tsv"
read -r fixed _ < <(measure "$import" --suppliers "$examples"/Leveranciers*.csv \
    --accounts "$examples"/IBAN*.csv --output "$work/example.tsv")
printf '%-22s %10s %10s %9s %12s %8s\n' "supplier rows" "tsv MB" "peak MB" "wall s" \
    "(peak-fixed)" "/ tsv"
printf '%-22s %10s %10s\n' "example lists (fixed)" "-" "$fixed"
for size in $SIZES; do
    lists=$work/lists-$size
    [[ -s $lists/leveranciers.csv ]] || python3 "$root/bench/scripts/make_job_lists.py" "$size" "$lists"
    tsv=$(($("$dump" "$lists/leveranciers.csv" | wc -c) + $("$dump" "$lists/ibanbic.csv" | wc -c)))
    rm -f "$lists"/multipress*.tsv
    read -r peak seconds < <(measure "$import" --suppliers "$lists/leveranciers.csv" \
        --accounts "$lists/ibanbic.csv" --output "$lists/multipress.tsv")
    awk -v size="$size" -v tsv="$tsv" -v peak="$peak" -v fixed="$fixed" -v s="$seconds" 'BEGIN {
        mb = tsv / 1048576
        printf "%-22s %10.1f %10d %9s %12d %8.2f\n", size, mb, peak, s, peak - fixed, (peak - fixed) / mb
    }'
done

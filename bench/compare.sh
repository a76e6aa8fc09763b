#!/usr/bin/env bash
# Times whole commands on big inputs, side by side in one run: our readers, the floor (inflating
# a workbook's XML parts with zlib and discarding them, and the same with ISA-L; a plain scan of
# a csv) and the readers a user would pick instead. The commands of one input run in rounds (each
# once a round), so a change of load on the machine falls on all of them alike. Prints the median
# wall time, the median CPU time (user + system) and the peak memory of every command, with ratios
# to the zlib floor and to the fastest peer; for our commands the peak memory over the size of the
# XML (or text) parsed and over the size of the tsv that sheet-dump writes for the input (the
# data it holds); and with a baseline, our median times over the baseline's. The job runs without
# an earlier output file, beside sheet-dump reading both its lists ("job / reading both lists"). The xlsx is read
# twice: as exceljs's streaming writer writes it, and as LibreOffice saves it again ("xlsx-lo");
# the ods is LibreOffice's too.
# Not run in CI: it installs its peers (Debian and npm) and takes a quarter of an hour.
#
# usage: bench/compare.sh [BUILD_DIR]     (default build/bench, a Release build)
# environment: RUNS (3), ROWS (200000), COLUMNS (20), CSV_MB (100), SUPPLIERS (20000),
#              ACCOUNTS (30000), PEER_RUNS (RUNS),
#              INPUTS ("xlsx xlsx-lo ods csv job": the inputs to make and time),
#              PEERS (1; 0 times only our commands and the floors),
#              BASELINE (another sheet-dump, timed beside ours on the same inputs),
#              JOB_BASELINE (another multipress-import, timed beside ours on the same lists)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/bench}" && pwd)
work=$build/compare
scripts=$root/bench/scripts
RUNS=${RUNS:-3}
PEER_RUNS=${PEER_RUNS:-$RUNS}
ROWS=${ROWS:-200000}
COLUMNS=${COLUMNS:-20}
CSV_MB=${CSV_MB:-100}
SUPPLIERS=${SUPPLIERS:-20000}
ACCOUNTS=${ACCOUNTS:-30000}
INPUTS=${INPUTS:-xlsx xlsx-lo ods csv job}
PEERS=${PEERS:-1}
BASELINE=${BASELINE:-}
JOB_BASELINE=${JOB_BASELINE:-}
mkdir -p "$work"

# --- peers and tools ------------------------------------------------------------------------
missing=()
[[ -x /usr/bin/time ]] || missing+=(time)
[[ -f /usr/include/zlib.h ]] || missing+=(zlib1g-dev)
[[ -f /usr/include/isa-l/igzip_lib.h ]] || missing+=(libisal-dev)
if ((PEERS)); then
    command -v xlsx2csv >/dev/null || missing+=(xlsx2csv)
    /usr/bin/python3 -c 'import openpyxl' 2>/dev/null || missing+=(python3-openpyxl)
    /usr/bin/python3 -c 'import pandas' 2>/dev/null || missing+=(python3-pandas)
fi
command -v soffice >/dev/null || missing+=(libreoffice-calc-nogui)
command -v node >/dev/null || missing+=(nodejs npm)
if ((${#missing[@]})); then
    echo "installing ${missing[*]}" >&2
    apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# exceljs also writes the workbooks.
if [[ ! -d $work/npm/node_modules/exceljs || ! -d $work/npm/node_modules/xlsx ]]; then
    mkdir -p "$work/npm"
    (cd "$work/npm" && npm init -y >/dev/null && npm install --no-audit --no-fund exceljs xlsx >&2)
fi
export NODE_PATH=$work/npm/node_modules
cmake --build "$build" --target sheet-dump multipress-import >&2
c++ -O2 -std=c++20 -o "$work/inflate_floor" "$scripts/inflate_floor.cpp" -lisal -lz
floor=$work/inflate_floor
sheetdump=$build/apps/sheetdump/sheet-dump
import=$build/apps/import/multipress-import

# The commands need no folder of the user's; a scratch home keeps the real one out all the same.
export HOME=$work/home
mkdir -p "$HOME"

# --- inputs -----------------------------------------------------------------------------------
grid=$work/grid-${ROWS}x${COLUMNS}
csv=$work/text-${CSV_MB}MB.csv
suppliers=$work/suppliers-$SUPPLIERS.xlsx
accounts=$work/accounts-$ACCOUNTS.xlsx
wanted() { [[ " $INPUTS " == *" $1 "* ]]; }
headers() {  # the header texts of a field vocabulary, as a JSON list
    grep -o "FIELD([A-Za-z0-9_]*, \"[^\"]*\")" "$root/importer/include/zarnik/importer/$1.h" |
        sed 's/.*, "\([^"]*\)")$/"\1"/' | paste -sd, | sed 's/.*/[&]/'
}
[[ -s $grid.xlsx ]] || { echo "writing $grid.xlsx (exceljs)" >&2
    node "$scripts/make_workbooks.js" grid "$grid.xlsx" "$ROWS" "$COLUMNS"; }
wanted ods && [[ ! -s $grid.ods ]] && { echo "writing $grid.ods (LibreOffice)" >&2
    soffice --headless --convert-to ods --outdir "$work" "$grid.xlsx" >/dev/null 2>&1; }
# The same workbook opened and saved again by LibreOffice, which compresses differently.
libreoffice=$work/libreoffice
gridLo=$libreoffice/$(basename "$grid").xlsx
wanted xlsx-lo && [[ ! -s $gridLo ]] && { echo "writing $gridLo (LibreOffice)" >&2
    mkdir -p "$libreoffice"
    soffice --headless --convert-to xlsx --outdir "$libreoffice" "$grid.xlsx" >/dev/null 2>&1; }
wanted csv && [[ ! -s $csv ]] && { echo "writing $csv (Python csv)" >&2
    /usr/bin/python3 "$scripts/make_csv.py" "$csv" "$CSV_MB"; }
wanted job && [[ ! -s $suppliers ]] && node "$scripts/make_workbooks.js" suppliers "$suppliers" "$SUPPLIERS" \
    "$(headers LeverancierField)"
wanted job && [[ ! -s $accounts ]] && node "$scripts/make_workbooks.js" accounts "$accounts" "$ACCOUNTS" \
    "$SUPPLIERS" "$(headers IbanBicField)"

# --- timing -----------------------------------------------------------------------------------
results=$work/results.tsv
tsvSizes=$work/tsv-sizes.tsv
: >"$results"
: >"$tsvSizes"
# The commands of a group are queued by measure and run by runRounds in rounds, every command once
# a round: a change of load on the shared machine then falls on all of them alike instead of on
# whichever command was running, and their ratios hold. The queue keeps every command's words in
# one list, with where each command starts in it and how many words it has.
queuedRole=() queuedName=() queuedRuns=() queuedStart=() queuedLength=() queuedWords=()
# measure GROUP ROLE NAME COMMAND...: queues the command for the group's rounds.
measure() {
    local group=$1 role=$2 name=$3 runs=$RUNS
    shift 3
    wanted "$group" || return 0
    if [[ $role == peer ]]; then
        ((PEERS)) || return 0
        runs=$PEER_RUNS
    fi
    queuedRole+=("$role")
    queuedName+=("$name")
    queuedRuns+=("$runs")
    queuedStart+=("${#queuedWords[@]}")
    queuedLength+=("$#")
    queuedWords+=("$@")
}
# runRounds GROUP: runs the queued commands, output discarded, one line per run; as many rounds as
# the most runs any command asks for (a peer with fewer simply drops out of the later rounds).
runRounds() {
    local group=$1 rounds=0 round i
    for i in "${!queuedRuns[@]}"; do
        if ((queuedRuns[i] > rounds)); then rounds=${queuedRuns[i]}; fi
    done
    for ((round = 1; round <= rounds; ++round)); do
        for i in "${!queuedRuns[@]}"; do
            ((round <= queuedRuns[i])) || continue
            echo "  $group, round $round of $rounds: ${queuedName[i]}" >&2
            # A peer that gives up on the input (SheetJS cannot hold a 600 MB content.xml in one
            # string) is reported and left out from then on.
            local command=("${queuedWords[@]:queuedStart[i]:queuedLength[i]}")
            if ! /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "${command[@]}" \
                >/dev/null 2>"$work/error.txt"; then
                echo "    failed: $(tail -c 300 "$work/error.txt" | tr '\n' ' ')" >&2
                [[ ${queuedRole[i]} == peer ]] || exit 1
                queuedRuns[i]=0
                continue
            fi
            printf '%s\t%s\t%s\t%s\n' "$group" "${queuedRole[i]}" "${queuedName[i]}" \
                "$(tail -1 "$work/time.txt")" >>"$results"
        done
    done
    queuedRole=() queuedName=() queuedRuns=() queuedStart=() queuedLength=() queuedWords=()
}
# measureTsv GROUP FILE: the size in bytes of the tsv our sheet-dump writes for the file, the data
# it holds, which peak memory is set against. Taken once, after the timing runs.
measureTsv() {
    wanted "$1" || return 0
    printf '%s\t%s\n' "$1" "$("$sheetdump" --format tsv "$2" | wc -c)" >>"$tsvSizes"
}
# measureWorkbook GROUP FILE WHAT PART...: both floors and our sheet-dump (and the baseline's).
measureWorkbook() {
    local group=$1 file=$2 what=$3
    shift 3
    measure "$group" floor "zlib inflate of $what" "$floor" "$file" "$@"
    measure "$group" floor-isal "ISA-L inflate of $what" "$floor" --isal "$file" "$@"
    measure "$group" ours "sheet-dump --format tsv" "$sheetdump" --format tsv "$file"
    if [[ -n $BASELINE ]]; then
        measure "$group" baseline "baseline sheet-dump --format tsv" "$BASELINE" --format tsv "$file"
    fi
}
xlsxParts=(xl/worksheets/sheet1.xml xl/sharedStrings.xml)

measureWorkbook xlsx "$grid.xlsx" "sheet + shared strings" "${xlsxParts[@]}"
measure xlsx peer "xlsx2csv" xlsx2csv "$grid.xlsx"
measure xlsx peer "openpyxl read-only" /usr/bin/python3 "$scripts/peer_openpyxl.py" "$grid.xlsx"
measure xlsx peer "SheetJS" node --max-old-space-size=16384 "$scripts/peer_sheetjs.js" "$grid.xlsx"
measure xlsx peer "exceljs streaming" node "$scripts/peer_exceljs.js" "$grid.xlsx"
runRounds xlsx
measureTsv xlsx "$grid.xlsx"

measureWorkbook xlsx-lo "$gridLo" "sheet + shared strings" "${xlsxParts[@]}"
measure xlsx-lo peer "xlsx2csv" xlsx2csv "$gridLo"
measure xlsx-lo peer "openpyxl read-only" /usr/bin/python3 "$scripts/peer_openpyxl.py" "$gridLo"
measure xlsx-lo peer "SheetJS" node --max-old-space-size=16384 "$scripts/peer_sheetjs.js" "$gridLo"
measure xlsx-lo peer "exceljs streaming" node "$scripts/peer_exceljs.js" "$gridLo"
runRounds xlsx-lo
measureTsv xlsx-lo "$gridLo"

measureWorkbook ods "$grid.ods" "content.xml" content.xml
measure ods peer "SheetJS" node --max-old-space-size=16384 "$scripts/peer_sheetjs.js" "$grid.ods"
runRounds ods
measureTsv ods "$grid.ods"

measure csv floor "read and scan (wc -l)" wc -l "$csv"
measure csv ours "sheet-dump --format tsv" "$sheetdump" --format tsv "$csv"
if [[ -n $BASELINE ]]; then
    measure csv baseline "baseline sheet-dump --format tsv" "$BASELINE" --format tsv "$csv"
fi
measure csv peer "Python csv module" /usr/bin/python3 "$scripts/peer_csv.py" "$csv"
measure csv peer "pandas.read_csv" /usr/bin/python3 "$scripts/peer_pandas.py" "$csv"
runRounds csv
measureTsv csv "$csv"

measure job floor "zlib inflate of the supplier list" \
    "$floor" "$suppliers" "${xlsxParts[@]}"
measure job floor-isal "ISA-L inflate of the supplier list" \
    "$floor" --isal "$suppliers" "${xlsxParts[@]}"
measure job lists "sheet-dump of both lists" "$scripts/read_lists.sh" "$sheetdump" \
    "$suppliers" "$accounts"
# Every job run starts without an earlier output file, which it would compare with.
measure job ours "multipress-import (both lists, join, output)" \
    "$scripts/fresh_job.sh" "$work/multipress.tsv" "$import" \
    --suppliers "$suppliers" --accounts "$accounts" --output "$work/multipress.tsv"
if [[ -n $JOB_BASELINE ]]; then
    measure job baseline "baseline multipress-import (the same job)" \
        "$scripts/fresh_job.sh" "$work/multipress-baseline.tsv" "$JOB_BASELINE" \
        --suppliers "$suppliers" --accounts "$accounts" --output "$work/multipress-baseline.tsv"
fi
measure job peer "xlsx2csv (supplier list only)" xlsx2csv "$suppliers"
measure job peer "openpyxl read-only (supplier list only)" \
    /usr/bin/python3 "$scripts/peer_openpyxl.py" "$suppliers"
measure job peer "SheetJS (supplier list only)" node "$scripts/peer_sheetjs.js" "$suppliers"
measure job peer "exceljs streaming (supplier list only)" node "$scripts/peer_exceljs.js" "$suppliers"
runRounds job
if wanted job; then
    # The job's data: the tsv of both lists.
    printf 'job\t%s\n' "$(($("$sheetdump" --format tsv "$suppliers" | wc -c) +
        $("$sheetdump" --format tsv "$accounts" | wc -c)))" >>"$tsvSizes"
fi

# --- report -----------------------------------------------------------------------------------
/usr/bin/python3 - "$results" "$tsvSizes" "$grid.xlsx" "$gridLo" "$grid.ods" "$csv" "$RUNS" "$PEER_RUNS" <<'PY'
import statistics, sys, zipfile, os
results, tsvSizes, xlsx, xlsxLo, ods, csv, runs, peerRuns = sys.argv[1:]
rows = {}
for line in open(results):
    group, role, name, times = line.rstrip("\n").split("\t")
    wall, user, system, rss = times.split()
    rows.setdefault((group, role, name), []).append((float(wall), float(user) + float(system), int(rss)))
tsv = {}
for line in open(tsvSizes):
    group, size = line.split()
    tsv[group] = max(int(size), 1)
def size(path, parts):
    with zipfile.ZipFile(path) as archive:
        return sum(archive.getinfo(part).file_size for part in parts)
xlsxParts = ["xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"]
inputs = {"xlsx": (xlsx, xlsxParts), "xlsx-lo": (xlsxLo, xlsxParts), "ods": (ods, ["content.xml"])}
groups = {key[0] for key in rows}
xml = {name: size(*inputs[name]) for name in inputs if name in groups}
if "csv" in groups:
    xml["csv"] = os.path.getsize(csv)
print(f"runs: {runs} (peers {peerRuns}), in rounds; medians; CPU = user + system; peak RSS: the highest run")
print("x floor: wall time over that of the zlib floor; CPU x floor: the same for CPU time, which")
print("a machine shared with other work disturbs less; x peer: wall time over the fastest peer's;")
print("ours / baseline: our median wall and CPU times over the baseline's")
for name, value in xml.items():
    data = f", {tsv[name] / 1e6:.1f} MB of tsv" if name in tsv else ""
    print(f"{name}: {value / 1e6:.1f} MB of {'XML' if name != 'csv' else 'text'} parsed{data}")
for group in ["xlsx", "xlsx-lo", "ods", "csv", "job"]:
    entries = [(key, samples) for key, samples in rows.items() if key[0] == group]
    if not entries:
        continue
    median = {key: (statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples),
                    max(s[2] for s in samples)) for key, samples in entries}
    floor = next(v for k, v in median.items() if k[1] == "floor")
    floorWall = max(floor[0], 0.01)  # /usr/bin/time counts in hundredths
    floorCpu = max(floor[1], 0.01)
    peers = [v for k, v in median.items() if k[1] == "peer"]
    fastest = min((p[0] for p in peers), default=float("nan"))
    print(f"\n{group}")
    print(f"  {'command':48} {'wall s':>8} {'CPU s':>8} {'peak MB':>8} {'x floor':>8} {'CPU x floor':>12} {'x peer':>8}")
    for (_, role, name), (wall, cpu, rss) in median.items():
        versusPeer = f"{wall / fastest:8.2f}" if peers else f"{'-':>8}"
        print(f"  {name:48} {wall:8.2f} {cpu:8.2f} {rss / 1024:8.0f} {wall / floorWall:8.1f} {cpu / floorCpu:12.1f} {versusPeer}")
        if role in ("ours", "baseline") and group in xml:
            print(f"  {'  peak RSS / parsed size':48} {rss * 1024 / xml[group]:8.2f}")
        if role in ("ours", "baseline") and group in tsv:
            print(f"  {'  peak RSS / tsv size':48} {rss * 1024 / tsv[group]:8.2f}")
    ours = next((v for k, v in median.items() if k[1] == "ours"), None)
    baseline = next((v for k, v in median.items() if k[1] == "baseline"), None)
    if ours and baseline:
        wall, cpu = (ours[i] / max(baseline[i], 0.01) for i in (0, 1))
        print(f"  {'ours / baseline':48} {wall:8.2f} {cpu:8.2f}")
    lists = next((v for k, v in median.items() if k[1] == "lists"), None)
    if ours and lists:
        wall, cpu = (ours[i] / max(lists[i], 0.01) for i in (0, 1))
        print(f"  {'job / reading both lists':48} {wall:8.2f} {cpu:8.2f}")
PY

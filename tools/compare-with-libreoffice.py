#!/usr/bin/env python3
"""Compares what sheet-dump reads from workbooks with what LibreOffice shows for them.

Each workbook (xlsx, xlsm, ods) below FOLDER is converted by LibreOffice headless to one UTF-8
CSV file per sheet and read by `sheet-dump --format json`; the cells are compared sheet by sheet.
Differences that are by design are allowed:

  - numbers: sheet-dump writes plain numerals (12.0, 0.25) where LibreOffice shows the format;
    two cells that read as the same number are the same;
  - dates and times: sheet-dump writes ISO texts (2021-01-02T00:00:00.000) and LibreOffice its
    locale's form (01/02/2021, 10:10:10 AM); both are read as a date-time and compared;
  - a custom date format of an xlsx cell: sheet-dump gives the serial number, LibreOffice the
    date; the serial is turned into the date (1900 system) before comparing;
  - trimmed cells and entity words: the sheet trims white space and writes line breaks and tabs
    inside a cell as &crlf;, &hrt;, &srt; and &tab;; LibreOffice's text is put through the same;
  - booleans: true/false against TRUE/FALSE; empty trailing rows and columns.

Prints per file "same" or the first differing cells, then a summary. Needs soffice
(libreoffice-calc-nogui) on the PATH; not run in CI.

  tools/compare-with-libreoffice.py FOLDER --sheet-dump build/dev/apps/sheetdump/sheet-dump
"""

import argparse
import csv
import datetime
import json
import math
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# Every sheet, UTF-8, comma and double quote, values not as shown (numbers in full).
FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
EXTENSIONS = (".xlsx", ".xlsm", ".ods")
# The sheet's trimming set.
TRIMMED = "".join(chr(c) for c in [*range(0x09, 0x0E), 0x20, 0x85, 0xA0, 0x1680,
                                   *range(0x2000, 0x200B), 0x2028, 0x2029, 0x202F, 0x205F,
                                   0x3000, 0xFEFF])
MAX_SHOWN = 3
# LibreOffice writes a boolean in the language of the cell's format.
BOOLEAN_WORDS = {"true": "true", "false": "false", "vrai": "true", "faux": "false",
                 "wahr": "true", "falsch": "false", "waar": "true", "onwaar": "false"}


def as_sheet_text(text):
    """LibreOffice's cell text as the sheet normalises a cell."""
    text = text.replace("\r\n", "&crlf;").replace("\n", "&hrt;").replace("\r", "&srt;")
    text = text.replace("\t", "&tab;").strip(TRIMMED)
    return text[1:] if text.startswith("\u00ad") else text


def as_number(text):
    """The number of a numeral, with thousands separators and a percent sign as LibreOffice may
    still show them; None for any other text."""
    percent = text.endswith("%")
    body = text[:-1] if percent else text
    if not re.fullmatch(r"[-+]?(?:\d[\d,]*)?\.?\d+(?:[eE][-+]?\d+)?", body):
        return None
    value = float(body.replace(",", ""))
    return value / 100 if percent else value


DATE_FORMS = ["%Y-%m-%dT%H:%M:%S.%f", "%Y-%m-%dT%H:%M:%S.%fZ", "%Y-%m-%d", "%m/%d/%Y",
              "%m/%d/%y", "%m/%d/%Y %H:%M:%S", "%m/%d/%Y %H:%M", "%m/%d/%y %H:%M",
              "%m/%d/%Y %I:%M:%S %p", "%m/%d/%y %I:%M %p", "%m/%d/%Y %I:%M %p",
              "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%d-%b-%y", "%d-%b-%Y", "%B %d, %Y",
              "%b %d, %Y", "%d.%m.%Y", "%Y/%m/%d"]
TIME_FORMS = ["%H:%M:%S", "%H:%M", "%I:%M:%S %p", "%I:%M %p", "%H:%M:%S.%f"]


def as_moment(text):
    """A date-time, a time of day or an elapsed time as seconds, or None."""
    for form in DATE_FORMS:
        try:
            moment = datetime.datetime.strptime(text, form)
            return ("date", moment.replace(microsecond=moment.microsecond // 1000 * 1000))
        except ValueError:
            pass
    for form in TIME_FORMS:
        try:
            moment = datetime.datetime.strptime(text, form)
            return ("time", moment.time().replace(microsecond=moment.microsecond // 1000 * 1000))
        except ValueError:
            pass
    elapsed = re.fullmatch(r"(-?)(\d+):(\d\d):(\d\d(?:\.\d+)?)", text)
    if elapsed:
        seconds = int(elapsed[2]) * 3600 + int(elapsed[3]) * 60 + float(elapsed[4])
        return ("elapsed", -seconds if elapsed[1] else seconds)
    return None


def serial_as_date(value):
    if not 1 <= value < 2958466:
        return None
    moment = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=value)
    return ("date", moment.replace(microsecond=moment.microsecond // 1000 * 1000))


def same_moment(a, b):
    if a[0] == b[0]:
        if a[0] == "elapsed":
            return abs(a[1] - b[1]) < 0.001
        return a[1] == b[1]
    kinds = {a[0], b[0]}
    if kinds == {"time", "elapsed"}:
        time, elapsed = (a, b) if a[0] == "time" else (b, a)
        return abs(time[1].hour * 3600 + time[1].minute * 60 + time[1].second
                   - elapsed[1] % 86400) < 1
    if kinds == {"date", "time"}:
        date, time = (a, b) if a[0] == "date" else (b, a)
        return date[1].time() == time[1]
    return False


def same_cell(ours, theirs):
    theirs = as_sheet_text(theirs)
    if ours == theirs or BOOLEAN_WORDS.get(theirs.lower()) == ours:
        return True
    a, b = as_number(ours), as_number(theirs)
    if a is not None and b is not None:
        return a == b or math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12)
    their_moment = as_moment(theirs)
    if their_moment is None:
        return False
    our_moment = as_moment(ours)
    if our_moment is None and a is not None:
        our_moment = serial_as_date(a)
    return our_moment is not None and same_moment(our_moment, their_moment)


def trimmed_grid(rows):
    rows = [list(row) for row in rows]
    for row in rows:
        while row and row[-1] == "":
            row.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows


def first_differences(ours, theirs):
    ours, theirs = trimmed_grid(ours), trimmed_grid([[as_sheet_text(c) for c in r] for r in theirs])
    found = []
    for i in range(max(len(ours), len(theirs))):
        a = ours[i] if i < len(ours) else []
        b = theirs[i] if i < len(theirs) else []
        for j in range(max(len(a), len(b))):
            x = a[j] if j < len(a) else ""
            y = b[j] if j < len(b) else ""
            if not same_cell(x, y):
                found.append(f"{column_name(j)}{i + 1}: ours {x!r}, LibreOffice {y!r}")
                if len(found) == MAX_SHOWN:
                    return found
    return found


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def run_sheet_dump(binary, workbook, home, timeout):
    try:
        done = subprocess.run([binary, "--format", "json", str(workbook)], capture_output=True,
                              timeout=timeout, env={**os.environ, "HOME": home})
    except subprocess.TimeoutExpired:
        return None, "sheet-dump timed out"
    except OSError as error:
        return None, f"sheet-dump did not start: {error}"
    if done.returncode != 0:
        return None, done.stderr.decode("utf-8", "replace").strip()
    return json.loads(done.stdout)["sheets"], None


def convert(workbooks, outdir, profile, timeout):
    """Converts the workbooks in one LibreOffice run. Gives False when the run was ended because
    no new file appeared for timeout seconds: a file that LibreOffice cannot get through (one
    that asks for a password, say) would otherwise hold up the whole run."""
    command = ["nice", "soffice", "--headless", "--norestore",
               f"-env:UserInstallation=file://{profile}", "--convert-to", FILTER,
               "--outdir", str(outdir), *map(str, workbooks)]
    # A session of its own, so that a run that hangs is ended with all its processes.
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    written = -1
    last_progress = time.monotonic()
    while process.poll() is None:
        count = len(list(outdir.iterdir()))
        if count != written:
            written, last_progress = count, time.monotonic()
        elif time.monotonic() - last_progress > timeout:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            return False
        time.sleep(1)
    return True


def libreoffice_sheets(workbook, outdir):
    """Sheet name to rows, from the CSV files LibreOffice wrote for the workbook."""
    prefix = workbook.stem + "-"
    sheets = {}
    for path in sorted(outdir.glob(glob_escape(prefix) + "*.csv")):
        with open(path, newline="", encoding="utf-8", errors="replace") as handle:
            sheets[path.stem[len(prefix):]] = list(csv.reader(handle))
    return sheets


def glob_escape(text):
    return re.sub(r"([*?\[])", r"[\1]", text)


def compare(workbook, ours, theirs):
    if not theirs:
        return "LibreOffice wrote nothing"
    lines = []
    for sheet in ours:
        rows = theirs.pop(sheet["name"], None)
        if rows is None:
            # LibreOffice replaces characters a file name cannot hold.
            safe = re.sub(r"[/\\:*?\"<>|]", "_", sheet["name"])
            rows = theirs.pop(safe, None)
        if rows is None:
            lines.append(f"sheet {sheet['name']!r}: not written by LibreOffice")
            continue
        lines += [f"sheet {sheet['name']!r} {d}" for d in first_differences(sheet["data"], rows)]
    # Chart sheets and other sheets without cells give LibreOffice an empty file.
    lines += [f"sheet {name!r}: only in LibreOffice" for name, rows in theirs.items()
              if trimmed_grid(rows)]
    return "; ".join(lines[:MAX_SHOWN]) if lines else "same"


def main():
    # A cell of a real workbook can hold far more than the csv module's default field limit.
    csv.field_size_limit(sys.maxsize)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--sheet-dump", required=True)
    parser.add_argument("--timeout", type=int, default=60, help="seconds per file")
    parser.add_argument("--only", action="append", default=[],
                        help="compare only paths that contain this text (repeatable: any of them)")
    args = parser.parse_args()

    workbooks = sorted(p for p in args.folder.rglob("*")
                       if p.suffix.lower() in EXTENSIONS
                       and (not args.only or any(text in str(p) for text in args.only)))
    counts = {"same": 0, "differ": 0, "sheet-dump failed": 0, "LibreOffice failed": 0}
    with tempfile.TemporaryDirectory() as scratch:
        home = Path(scratch) / "home"
        (home / "Documents").mkdir(parents=True)
        (home / "Downloads").mkdir()
        profile = Path(scratch) / "profile"
        # One LibreOffice run per folder and extension, as starting it costs most of the time;
        # the stems of one such group are unique, so are the names of its CSV files.
        groups = {}
        for workbook in workbooks:
            groups.setdefault((workbook.parent, workbook.suffix.lower()), []).append(workbook)
        for (folder, suffix), group in groups.items():
            outdir = Path(scratch) / "out" / str(abs(hash((folder, suffix))))
            outdir.mkdir(parents=True)
            if not convert(group, outdir, profile, args.timeout):
                # The files after the one that held the run up, each on its own.
                for workbook in group:
                    if not libreoffice_sheets(workbook, outdir):
                        convert([workbook], outdir, profile, args.timeout)
            for workbook in group:
                name = workbook.relative_to(args.folder)
                ours, error = run_sheet_dump(args.sheet_dump, workbook, str(home), args.timeout)
                theirs = libreoffice_sheets(workbook, outdir)
                if error is not None:
                    kind = "sheet-dump failed"
                    result = f"sheet-dump failed: {error}"
                else:
                    result = compare(workbook, ours, theirs)
                    kind = ("same" if result == "same" else
                            "LibreOffice failed" if result == "LibreOffice wrote nothing" else
                            "differ")
                counts[kind] += 1
                print(f"{name}: {result}", flush=True)
    print(f"summary: {len(workbooks)} files: " + ", ".join(f"{v} {k}" for k, v in counts.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())

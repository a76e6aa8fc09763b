#!/usr/bin/env python3
"""Compares what sheet-dump reads from workbooks with what LibreOffice shows for them.

Each workbook (xlsx, xlsm, ods) below FOLDER is converted by LibreOffice headless to one UTF-8
CSV file per sheet and read by `sheet-dump --format json`; the cells are compared sheet by sheet.
Differences that are by design are allowed:

  - numbers: sheet-dump writes plain numerals (12.0, 0.25) where LibreOffice shows the format,
    with a decimal comma when the format is of another language; two cells that read as the
    same number are the same;
  - dates and times: sheet-dump writes ISO texts (2021-01-02T00:00:00.000) and LibreOffice its
    locale's form (01/02/2021, 10:10:10 AM); both are read as a date-time and compared;
  - a custom date or time format of an xlsx cell: sheet-dump gives the serial number,
    LibreOffice the date, the time of day or the elapsed time; the serial is turned into that
    before comparing, counted from 1904 when the workbook says date1904;
  - precision: a date or time is compared to the coarser of the two texts (LibreOffice shows
    whole seconds where sheet-dump writes milliseconds, and the other way round for times);
    a duration that LibreOffice shows as ISO 8601 text (PT1H2M3S) is an elapsed time;
  - trimmed cells and entity words: the sheet trims white space and writes line breaks and tabs
    inside a cell as &crlf;, &hrt;, &srt; and &tab;; LibreOffice's text is put through the same;
  - booleans: true/false against TRUE/FALSE, or against the date of serial 1 or 0 that
    LibreOffice shows for a boolean under a date format; empty trailing rows and columns.

Prints per file "same" or the first differing cells, then a summary. A difference that is
known to be by design is said so with its reason class: either the script tells it from the cells
(a formula LibreOffice recomputes to an error, or to the date of the run: TODAY() and NOW()), or
the table compare-with-libreoffice.known.tsv beside this script names the file, the cells and the
reason (see tools/README.md). A file whose cells all differ by design counts as "by design"; any
other difference, or a sheet-dump refusal that the table does not name, is shown as found. An
output of LibreOffice or of sheet-dump over --max-output-mb is not compared. Needs soffice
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
import zipfile
from pathlib import Path

# Every sheet, UTF-8, comma and double quote, values not as shown (numbers in full).
FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
EXTENSIONS = (".xlsx", ".xlsm", ".ods")
KNOWN = Path(__file__).with_name("compare-with-libreoffice.known.tsv")
# The sheet's trimming set.
TRIMMED = "".join(chr(c) for c in [*range(0x09, 0x0E), 0x20, 0x85, 0xA0, 0x1680,
                                   *range(0x2000, 0x200B), 0x2028, 0x2029, 0x202F, 0x205F,
                                   0x3000, 0xFEFF])
# LibreOffice writes a boolean in the language of the cell's format.
BOOLEAN_WORDS = {"true": "true", "false": "false", "vrai": "true", "faux": "false",
                 "wahr": "true", "falsch": "false", "waar": "true", "onwaar": "false"}
# The error values of Excel and LibreOffice's own error codes (Err:502 and so on).
ERROR_VALUE = re.compile(r"#(?:NULL!|DIV/0!|VALUE!|REF!|NAME\?|NUM!|N/A|GETTING_DATA|SPILL!|"
                         r"CALC!|FIELD!|BLOCKED!|UNKNOWN!|BUSY!|CONNECT!|EXTERNAL!)|Err:\d{3}")
# Reason classes the script tells from the cells themselves.
RECOMPUTED_ERROR = "recomputed-error"
RECOMPUTED_NOW = "recomputed-now"
EPOCH_1900 = datetime.datetime(1899, 12, 30)
EPOCH_1904 = datetime.datetime(1904, 1, 1)
SECONDS_PER_DAY = 86400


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


# Each form with the unit, in seconds, of the last field it shows.
DATE_FORMS = [("%Y-%m-%dT%H:%M:%S.%f", 0.001), ("%Y-%m-%dT%H:%M:%S.%fZ", 0.001),
              ("%Y-%m-%d", SECONDS_PER_DAY), ("%m/%d/%Y", SECONDS_PER_DAY),
              ("%m/%d/%y", SECONDS_PER_DAY), ("%m/%d/%Y %H:%M:%S", 1), ("%m/%d/%Y %H:%M", 60),
              ("%m/%d/%y %H:%M", 60), ("%m/%d/%Y %I:%M:%S %p", 1), ("%m/%d/%y %I:%M %p", 60),
              ("%m/%d/%Y %I:%M %p", 60), ("%Y-%m-%d %H:%M:%S", 1), ("%Y-%m-%d %H:%M", 60),
              ("%d-%b-%y", SECONDS_PER_DAY), ("%d-%b-%Y", SECONDS_PER_DAY),
              ("%B %d, %Y", SECONDS_PER_DAY), ("%b %d, %Y", SECONDS_PER_DAY),
              ("%d.%m.%Y", SECONDS_PER_DAY), ("%Y/%m/%d", SECONDS_PER_DAY),
              ("%m/%d/%Y %H:%M:%S.%f", 0.001), ("%Y-%m-%d %H:%M:%S.%f", 0.001)]
TIME_FORMS = [("%H:%M:%S", 1), ("%H:%M", 60), ("%I:%M:%S %p", 1), ("%I:%M %p", 60),
              ("%H:%M:%S.%f", 0.001), ("%I:%M:%S.%f %p", 0.001)]
ELAPSED = re.compile(r"(-?)(\d+):(\d\d):(\d\d)(\.\d+)?")
DURATION = re.compile(r"(-?)P(?:(\d+)D)?T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)(\.\d+)?S)?")


def as_moment(text):
    """A date-time, a time of day (seconds of the day) or an elapsed time (seconds) as
    (kind, value, unit), unit being the seconds of the last field the text shows; or None."""
    for form, unit in DATE_FORMS:
        try:
            return ("date", datetime.datetime.strptime(text, form), unit)
        except ValueError:
            pass
    for form, unit in TIME_FORMS:
        try:
            moment = datetime.datetime.strptime(text, form)
        except ValueError:
            continue
        return ("time", moment.hour * 3600 + moment.minute * 60 + moment.second
                + moment.microsecond / 1e6, unit)
    elapsed = ELAPSED.fullmatch(text)
    if elapsed:
        seconds = int(elapsed[2]) * 3600 + int(elapsed[3]) * 60 + int(elapsed[4])
        seconds += float(elapsed[5] or 0)
        return ("elapsed", -seconds if elapsed[1] else seconds, 0.001 if elapsed[5] else 1)
    duration = DURATION.fullmatch(text)
    if duration and text[-1] != "T":
        seconds = ((int(duration[2] or 0) * 24 + int(duration[3] or 0)) * 3600
                   + int(duration[4] or 0) * 60 + int(duration[5] or 0) + float(duration[6] or 0))
        return ("elapsed", -seconds if duration[1] else seconds, 0.001 if duration[6] else 1)
    return None


def serial_as(kind, value, date1904):
    """A serial day number as the kind of moment LibreOffice shows for it, or None."""
    if kind == "time":
        return ("time", value % 1 * SECONDS_PER_DAY, 0.001)
    if kind == "elapsed":
        return ("elapsed", value * SECONDS_PER_DAY, 0.001)
    try:
        moment = (EPOCH_1904 if date1904 else EPOCH_1900) + datetime.timedelta(days=value)
    except OverflowError:
        return None
    return ("date", moment, 0.001)


def same_moment(a, b):
    """Equal to the coarser of the two units. A time of day is a date's time; an elapsed time
    is a date counted from 1899-12-30, the day LibreOffice counts every time from."""
    unit = max(a[2], b[2])
    kinds = {a[0], b[0]}
    if len(kinds) == 1:
        return close(a[1] - b[1], unit)
    if kinds == {"time", "elapsed"}:
        time_of_day, elapsed = (a, b) if a[0] == "time" else (b, a)
        return close(time_of_day[1] - elapsed[1] % SECONDS_PER_DAY, unit)
    date, other = (a, b) if a[0] == "date" else (b, a)
    if other[0] == "time":
        midnight = date[1].replace(hour=0, minute=0, second=0, microsecond=0)
        return close((date[1] - midnight).total_seconds() - other[1], unit)
    return close(date[1] - EPOCH_1900 - datetime.timedelta(seconds=other[1]), unit)


def close(difference, unit):
    """Whether two moments difference apart show alike at unit. Below a minute one unit apart
    still is: one side may round where the other cuts, a negative time the other way round."""
    if isinstance(difference, datetime.timedelta):
        difference = difference.total_seconds()
    return abs(difference) < unit or (unit < 60 and abs(difference) <= unit)


def same_cell(ours, theirs, date1904):
    """theirs is already as the sheet normalises it."""
    if ours == theirs or BOOLEAN_WORDS.get(theirs.lower()) == ours:
        return True
    a, b = as_number(ours), as_number(theirs)
    if a is not None and b is not None:
        if same_number(a, b):
            return True
        # A number format of another language shows a decimal comma: -1,2 for -1.2.
        if re.fullmatch(r"[-+]?\d*,\d+", theirs):
            return same_number(a, float(theirs.replace(",", ".")))
        return False
    their_moment = as_moment(theirs)
    if their_moment is None:
        return False
    our_moment = as_moment(ours)
    if our_moment is None and ours in ("true", "false"):
        # A boolean under a date format: LibreOffice shows the date of serial 1 or 0.
        a = 1 if ours == "true" else 0
    if our_moment is None and a is not None:
        our_moment = serial_as(their_moment[0], a, date1904)
    return our_moment is not None and same_moment(our_moment, their_moment)


def same_number(a, b):
    return a == b or math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-12)


def reason_of_cell(theirs, today):
    """The reason class of a difference that the cells tell by themselves, or None: LibreOffice
    recomputes every formula, where the reader shows the value the file has cached."""
    if ERROR_VALUE.fullmatch(theirs):
        return RECOMPUTED_ERROR
    moment = as_moment(theirs)
    if moment is not None and moment[0] == "date" and moment[1].date() in today:
        return RECOMPUTED_NOW
    return None


def trimmed_grid(rows):
    rows = [list(row) for row in rows]
    for row in rows:
        while row and row[-1] == "":
            row.pop()
    while rows and not rows[-1]:
        rows.pop()
    return rows


def cell_differences(sheet, ours, theirs, date1904):
    """Every differing cell as (sheet, column, row, ours, theirs), both counted from 0."""
    ours, theirs = trimmed_grid(ours), trimmed_grid([[as_sheet_text(c) for c in r] for r in theirs])
    found = []
    for i in range(max(len(ours), len(theirs))):
        a = ours[i] if i < len(ours) else []
        b = theirs[i] if i < len(theirs) else []
        for j in range(max(len(a), len(b))):
            x = a[j] if j < len(a) else ""
            y = b[j] if j < len(b) else ""
            if not same_cell(x, y, date1904):
                found.append((sheet, j, i, x, y))
    return found


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def column_index(letters):
    index = 0
    for letter in letters:
        index = index * 26 + ord(letter) - 64
    return index - 1


def describe(difference):
    sheet, column, row, ours, theirs = difference
    if column is None:
        return f"sheet {sheet!r}: {ours}"
    return (f"sheet {sheet!r} {column_name(column)}{row + 1}: ours {shortened(ours)!r}, "
            f"LibreOffice {shortened(theirs)!r}")


def shortened(text, length=120):
    return text if len(text) <= length else text[:length] + f"... ({len(text)} characters)"


# ---- the table of known differences ----

def read_known(path):
    """file -> list of (sheet, cell range or None for every cell, reason class). The table has
    the columns file, cells, class and reason, tab-separated; cells is "*" (the whole file),
    "refused" (sheet-dump refuses the file, by design), or items "SHEET!A1", "SHEET!A1:C9" or
    "SHEET!*" separated by ";", SHEET being "*" for every sheet."""
    known = {}
    if not path.exists():
        return known
    for line in path.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        name, cells, reason_class = line.split("\t")[:3]
        items = known.setdefault(name, [])
        if cells in ("*", "refused"):
            items.append((cells, None, reason_class))
            continue
        for item in cells.split(";"):
            sheet, _, cell_range = item.strip().rpartition("!")
            items.append((sheet, None if cell_range == "*" else parse_range(cell_range),
                          reason_class))
    return known


def parse_range(text):
    corners = []
    for corner in text.split(":"):
        match = re.fullmatch(r"([A-Z]+)(\d+)", corner)
        if not match:
            raise ValueError(f"{KNOWN.name}: not a cell or a range: {text!r}")
        corners.append((column_index(match[1]), int(match[2]) - 1))
    return corners[0], corners[-1]


def known_reason(entries, difference):
    sheet, column, row = difference[:3]
    for entry_sheet, cell_range, reason_class in entries:
        if entry_sheet == "refused":
            continue
        if entry_sheet not in ("*", sheet):
            continue
        if cell_range is None:
            return reason_class
        (left, top), (right, bottom) = cell_range
        if column is not None and left <= column <= right and top <= row <= bottom:
            return reason_class
    return None


def refusal_reason(entries):
    return next((reason_class for sheet, _, reason_class in entries if sheet == "refused"), None)


# ---- the two readers ----

def date1904(workbook):
    """Whether an xlsx workbook counts its dates from 1904 (workbookPr date1904)."""
    if workbook.suffix.lower() == ".ods":
        return False
    try:
        with zipfile.ZipFile(workbook) as archive:
            names = set(archive.namelist())
            part = "xl/workbook.xml"
            if part not in names:
                rels = archive.read("_rels/.rels").decode("utf-8", "replace")
                target = re.search(r'Target="/?([^"]*)"[^>]*Type="[^"]*/officeDocument"', rels) \
                    or re.search(r'Type="[^"]*/officeDocument"[^>]*Target="/?([^"]*)"', rels)
                part = target[1] if target else part
            data = archive.read(part)
    except (zipfile.BadZipFile, KeyError, OSError, RuntimeError, NotImplementedError):
        return False
    text = data.decode("utf-16" if data[:2] in (b"\xff\xfe", b"\xfe\xff") else "utf-8", "replace")
    return re.search(r"<(?:\w+:)?workbookPr\b[^>]*\bdate1904\s*=\s*[\"'](?:1|true)[\"']",
                     text) is not None


def run_sheet_dump(binary, workbook, home, timeout, max_bytes):
    """(sheets, None) or (None, reason, refused): refused tells a refusal by sheet-dump from an
    output that is not compared."""
    with tempfile.TemporaryFile() as out:
        try:
            done = subprocess.run([binary, "--format", "json", str(workbook)], stdout=out,
                                  stderr=subprocess.PIPE, timeout=timeout,
                                  env={**os.environ, "HOME": home})
        except subprocess.TimeoutExpired:
            return None, "sheet-dump timed out", True
        except OSError as error:
            return None, f"sheet-dump did not start: {error}", True
        if done.returncode != 0:
            return None, done.stderr.decode("utf-8", "replace").strip(), True
        if out.tell() > max_bytes:
            return None, f"sheet-dump output over {max_bytes >> 20} MB", False
        out.seek(0)
        return json.load(out)["sheets"], None, False


def convert(workbooks, outdir, profile, timeout, max_bytes):
    """Converts the workbooks in one LibreOffice run. Gives False when the run was ended: when
    nothing new was written for timeout seconds (a file that LibreOffice cannot get through,
    one that asks for a password, say, would otherwise hold up the whole run), or when one CSV
    file grew beyond max_bytes (its workbook is then not compared)."""
    command = ["nice", "soffice", "--headless", "--norestore",
               f"-env:UserInstallation=file://{profile}", "--convert-to", FILTER,
               "--outdir", str(outdir), *map(str, workbooks)]
    # A session of its own, so that a run that hangs is ended with all its processes.
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    # Files of earlier runs, an over-sized one among them, are not this run's.
    earlier = set(outdir.iterdir())
    written = None
    last_progress = time.monotonic()
    while process.poll() is None:
        sizes = sorted(size_of(path) for path in set(outdir.iterdir()) - earlier)
        if sizes and max(sizes) > max_bytes or (
                sizes == written and time.monotonic() - last_progress > timeout):
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            wait_for_group(process.pid)
            return False
        if sizes != written:
            written, last_progress = sizes, time.monotonic()
        time.sleep(1)
    return True


def size_of(path):
    """The size of a file, 0 for one LibreOffice has just removed (its lock files)."""
    try:
        return path.stat().st_size
    except FileNotFoundError:
        return 0


def wait_for_group(group, seconds=30):
    """Waits until every process of the group has gone: a LibreOffice started while the killed
    one still holds its profile hands its files to the dying one, and nothing is written."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            return
        time.sleep(0.2)


def libreoffice_files(workbook, outdir):
    """The CSV files "STEM-SHEET.csv" LibreOffice wrote for the workbook. A file that a
    workbook of a longer stem in the same folder also matches ("a-b.xlsx" beside "a.xlsx")
    belongs to that one."""
    stems = {path.stem for path in workbook.parent.iterdir()
             if path.suffix.lower() == workbook.suffix.lower()}
    files = []
    for path in sorted(outdir.glob(glob_escape(workbook.stem + "-") + "*.csv")):
        owner = max((stem for stem in stems if path.name.startswith(stem + "-")), key=len)
        if owner == workbook.stem:
            files.append(path)
    return files


def libreoffice_sheets(workbook, outdir):
    """Sheet name to rows, from the CSV files LibreOffice wrote for the workbook."""
    prefix = workbook.stem + "-"
    sheets = {}
    for path in libreoffice_files(workbook, outdir):
        with open(path, newline="", encoding="utf-8", errors="replace") as handle:
            sheets[path.stem[len(prefix):]] = list(csv.reader(handle))
    return sheets


def glob_escape(text):
    return re.sub(r"([*?\[])", r"[\1]", text)


def differences(ours, theirs, is_1904):
    """Every difference between the two workbooks, sheet by sheet."""
    found = []
    for sheet in ours:
        rows = theirs.pop(sheet["name"], None)
        if rows is None:
            # LibreOffice replaces characters a file name cannot hold.
            safe = re.sub(r"[/\\:*?\"<>|]", "_", sheet["name"])
            rows = theirs.pop(safe, None)
        if rows is None:
            found.append((sheet["name"], None, None, "not written by LibreOffice", ""))
            continue
        found += cell_differences(sheet["name"], sheet["data"], rows, is_1904)
    # Chart sheets and other sheets without cells give LibreOffice an empty file.
    found += [(name, None, None, "only in LibreOffice", "") for name, rows in theirs.items()
              if trimmed_grid(rows)]
    return found


def verdict(found, entries, today, shown):
    """(kind, text) of a file's differences, showing the first shown cells."""
    if not found:
        return "same", "same"
    unexplained, reasons = [], []
    for difference in found:
        reason_class = known_reason(entries, difference)
        if reason_class is None and difference[1] is not None:
            reason_class = reason_of_cell(difference[4], today)
        if reason_class is None:
            unexplained.append(difference)
        elif reason_class not in reasons:
            reasons.append(reason_class)
    if unexplained:
        text = "; ".join(map(describe, unexplained[:shown]))
        if reasons:
            text += f" (other cells by design: {', '.join(reasons)})"
        return "differ", text
    return "by design", (f"by design ({', '.join(reasons)}): "
                         + "; ".join(map(describe, found[:shown])))


def compare_file(workbook, name, outdir, args, home, known, today):
    """(kind, text) for one workbook."""
    max_bytes = args.max_output_mb << 20
    entries = known.get(str(name), [])
    files = libreoffice_files(workbook, outdir)
    if any(path.stat().st_size > max_bytes for path in files):
        return "not compared", f"not compared: LibreOffice output over {args.max_output_mb} MB"
    ours, error, refused = run_sheet_dump(args.sheet_dump, workbook, home, args.timeout, max_bytes)
    if error is not None and not refused:
        return "not compared", f"not compared: {error}"
    if error is not None:
        reason_class = refusal_reason(entries)
        if reason_class is not None:
            return "refused by design", f"refused by design ({reason_class}): {error}"
        return "sheet-dump failed", f"sheet-dump failed: {error}"
    if not files:
        return "LibreOffice failed", "LibreOffice wrote nothing"
    found = differences(ours, libreoffice_sheets(workbook, outdir), date1904(workbook))
    return verdict(found, entries, today, args.show)


def main():
    # A cell of a real workbook can hold far more than the csv module's default field limit.
    csv.field_size_limit(sys.maxsize)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--sheet-dump", required=True)
    parser.add_argument("--timeout", type=int, default=60, help="seconds per file")
    parser.add_argument("--max-output-mb", type=int, default=64,
                        help="a workbook whose CSV (or sheet-dump output) is bigger is not compared")
    parser.add_argument("--show", type=int, default=3, help="differing cells shown per file")
    parser.add_argument("--only", action="append", default=[],
                        help="compare only paths that contain this text (repeatable: any of them)")
    args = parser.parse_args()

    workbooks = sorted(p for p in args.folder.rglob("*")
                       if p.suffix.lower() in EXTENSIONS
                       and (not args.only or any(text in str(p) for text in args.only)))
    known = read_known(KNOWN)
    # A run that passes midnight sees both days as the date of the run.
    started = datetime.date.today()
    counts = dict.fromkeys(["same", "by design", "differ", "refused by design",
                            "sheet-dump failed", "LibreOffice failed", "not compared"], 0)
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
            max_bytes = args.max_output_mb << 20
            if not convert(group, outdir, profile, args.timeout, max_bytes):
                # The files after the one that held the run up, each on its own.
                for workbook in group:
                    if not libreoffice_files(workbook, outdir):
                        convert([workbook], outdir, profile, args.timeout, max_bytes)
            today = {started, datetime.date.today()}
            for workbook in group:
                name = workbook.relative_to(args.folder)
                kind, text = compare_file(workbook, name, outdir, args, str(home), known, today)
                counts[kind] += 1
                print(f"{name}: {text}", flush=True)
            # The CSV files of a group are not needed any more; a big one would fill the disk.
            for path in outdir.iterdir():
                path.unlink()
    print(f"summary: {len(workbooks)} files: " + ", ".join(f"{v} {k}" for k, v in counts.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())

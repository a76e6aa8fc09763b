#!/usr/bin/env python3
"""Turns a folder of real workbooks and delimited files into seed folders for the long fuzz runs.

    python3 fuzz/make-seeds.py ../shared/corpus/public build/fuzz/seeds

writes build/fuzz/seeds/<target>/ for fuzz_decoder (workbooks as they are), fuzz_xlsx (the six
parts the target packs, joined with NUL bytes), fuzz_ods (content.xml) and fuzz_delimited (a
leading 0x00 byte, then the file). Files that are no readable archive are still decoder seeds.
"""
import hashlib
import pathlib
import sys
import zipfile

XLSX_PARTS = ["xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
              "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"]
WORKBOOKS = {".xlsx", ".xlsm", ".ods"}
DELIMITED = {".csv", ".tsv", ".txt"}
MAX_SEED = 4 << 20  # a bigger seed slows every run more than it adds


def write(folder: pathlib.Path, data: bytes) -> None:
    if 0 < len(data) <= MAX_SEED:
        folder.mkdir(parents=True, exist_ok=True)
        (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def parts(path: pathlib.Path):
    try:
        with zipfile.ZipFile(path) as archive:
            names = set(archive.namelist())
            if path.suffix.lower() == ".ods":
                return "fuzz_ods", archive.read("content.xml") if "content.xml" in names else None
            pieces = [archive.read(n) if n in names else b"" for n in XLSX_PARTS]
            return "fuzz_xlsx", b"\0".join(pieces).rstrip(b"\0")
    except (zipfile.BadZipFile, OSError, RuntimeError, NotImplementedError, ValueError):
        return None, None


def main() -> None:
    source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    for path in sorted(p for p in source.rglob("*") if p.is_file()):
        suffix = path.suffix.lower()
        data = path.read_bytes()
        if suffix in WORKBOOKS:
            write(target / "fuzz_decoder", data)
            kind, part = parts(path)
            if kind and part:
                write(target / kind, part)
        elif suffix in DELIMITED:
            write(target / "fuzz_delimited", b"\0" + data)


if __name__ == "__main__":
    main()

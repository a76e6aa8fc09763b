"""A delimited file of about SIZE megabytes written by Python's csv module: texts (non-ASCII),
integers, decimals, dates, and quoted fields holding commas, quotes and line breaks.
usage: make_csv.py FILE SIZE_MB"""
import csv
import sys

WORDS = ["Drukkerij", "Straße", "Überweisung", "papier", "Café", "offset", "Ålesund", "karton"]


def row(r):
    cells = []
    for c in range(20):
        n = r * 31 + c * 7
        kind = c % 5
        if kind == 0:
            cells.append(f"{WORDS[n % len(WORDS)]} {n % 50000}")
        elif kind == 1:
            cells.append(n)
        elif kind == 2:
            cells.append(f"{n * 1.37 / 100:.2f}")
        elif kind == 3:
            cells.append(f"2024-{1 + n % 12:02d}-{1 + n % 28:02d}")
        else:
            note = f'{WORDS[n % len(WORDS)]}, "quoted"'
            cells.append(note + "\nsecond line" if r % 7 == 0 else note)
    return cells


def main():
    path, limit = sys.argv[1], int(sys.argv[2]) * 1_000_000
    with open(path, "w", newline="", encoding="utf-8") as handle:
        writer = csv.writer(handle)
        writer.writerow([f"Column {c + 1}" for c in range(20)])
        r = 0
        while handle.tell() < limit:
            writer.writerows(row(r + k) for k in range(1000))
            r += 1000


main()

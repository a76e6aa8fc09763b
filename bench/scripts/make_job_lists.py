#!/usr/bin/env python3
"""Writes a supplier list and an IBAN/BIC list for the import job, as csv, grown from the
example lists: every row of the example supplier list again and again under new supplier
numbers (their import marks kept), and accounts for them in the proportion of the examples.

usage: make_job_lists.py SUPPLIERS OUT_DIR
"""
import csv
import pathlib
import sys

root = pathlib.Path(__file__).resolve().parents[2]
examples = root / "examples" / "data-csv" / "2022-08-30"
suppliers_in = next(examples.glob("Leveranciers*.csv"))
accounts_in = next(examples.glob("IBAN*.csv"))


def main() -> None:
    count = int(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    with suppliers_in.open(newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    number = header.index("Leverancier")
    with accounts_in.open(newline="", encoding="utf-8") as f:
        accounts = list(csv.reader(f))
    account_header, account_body = accounts[0], accounts[1:]
    by_supplier = {}
    for row in account_body:
        by_supplier.setdefault(row[0], []).append(row)

    with (out / "leveranciers.csv").open("w", newline="", encoding="utf-8") as sf, \
            (out / "ibanbic.csv").open("w", newline="", encoding="utf-8") as af:
        suppliers = csv.writer(sf, lineterminator="\n")
        accounts_out = csv.writer(af, lineterminator="\n")
        suppliers.writerow(header)
        accounts_out.writerow(account_header)
        for n in range(count):
            row = list(body[n % len(body)])
            original = row[number]
            row[number] = str(100000 + n)
            suppliers.writerow(row)
            for account in by_supplier.get(original, []):
                accounts_out.writerow([row[number]] + account[1:])


if __name__ == "__main__":
    main()

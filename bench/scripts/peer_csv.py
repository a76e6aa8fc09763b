"""Python's csv module: every row of the file."""
import csv
import sys

with open(sys.argv[1], newline="", encoding="utf-8") as handle:
    print(sum(len(row) for row in csv.reader(handle)))

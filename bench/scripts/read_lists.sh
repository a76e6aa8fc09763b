#!/usr/bin/env bash
# usage: read_lists.sh SHEET_DUMP SUPPLIERS ACCOUNTS
# Reads both lists of a job with sheet-dump, one after the other: what the job's reading costs
# on its own, which the job is set against.
set -euo pipefail
"$1" --format tsv "$2" >/dev/null
exec "$1" --format tsv "$3"

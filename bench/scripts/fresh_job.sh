#!/usr/bin/env bash
# usage: fresh_job.sh OUTPUT COMMAND...
# Runs a job whose output file is OUTPUT with no earlier output beside it (neither OUTPUT nor the
# copy of the file it replaces), so that every run does the same work: a job that finds an
# earlier file also compares with it.
set -euo pipefail
output=$1
shift
rm -f "$output" "$(dirname "$output")/multipress.previous.tsv"
exec "$@"

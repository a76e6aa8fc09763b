#!/usr/bin/env bash
# With standard output on a terminal the summary on standard error starts on a line of its own,
# while the preview still ends without a line feed: runs multipress-import under `script`, which
# gives it a terminal for both streams.
#
# usage: check-terminal.sh BINARY SUPPLIERS ACCOUNTS
set -euo pipefail

binary=$1 suppliers=$2 accounts=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A machine without pseudo-terminals (a chroot without /dev/pts) cannot run the check at all.
if ! script -qec true /dev/null > /dev/null 2>&1; then
    echo "skipped: no pseudo-terminal to be had here"
    exit 77
fi
command=$(printf '%q ' "$binary" --suppliers "$suppliers" --accounts "$accounts" \
    --output "$scratch/multipress.tsv")
script -qec "$command" /dev/null > "$scratch/terminal"
# The terminal turns each line feed into CR LF.
tr -d '\r' < "$scratch/terminal" > "$scratch/shown"
if ! grep -qx "[0-9]* suppliers written to $scratch/multipress.tsv" "$scratch/shown"; then
    echo "FAIL: the summary does not start on a line of its own:" >&2
    tail -c 600 "$scratch/shown" >&2
    exit 1
fi
# Into a file or a pipe the preview keeps its bytes: no line feed at its end.
"$binary" --suppliers "$suppliers" --accounts "$accounts" --output "$scratch/multipress.tsv" \
    --quiet > "$scratch/preview"
[[ "$(tail -c 1 "$scratch/preview" | od -An -c | tr -d ' ')" != '\n' ]] ||
    { echo "FAIL: the preview ends in a line feed" >&2; exit 1; }
echo "ok: the summary starts on its own line on a terminal"

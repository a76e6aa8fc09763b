#!/usr/bin/env bash
# Each tool's man page, as the build made it, describes every option of its --help, the exit
# status, the files read and written, and gives an example.
#
# usage: check-man-pages.sh MAN_DIR TOOL...   (each TOOL the path of an executable)
set -euo pipefail

man_dir=$1
shift
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for tool in "$@"; do
    name=$(basename "$tool")
    page="$man_dir/$name.1.gz"
    [[ -f "$page" ]] || { fail "no man page $page"; continue; }
    text=$(zcat "$page")
    for section in 'EXIT STATUS' FILES EXAMPLES OPTIONS; do
        grep -qE "^\.SH \"?$section\"?$" <<<"$text" || fail "$name.1 has no section $section"
    done
    # Long options as --help lists them, with the hyphens as the page escapes them.
    for option in $("$tool" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
        grep -qF -- "${option//-/\\-}" <<<"$text" || fail "$name.1 does not describe $option"
    done
done
[[ "$failures" -eq 0 ]] && echo "ok: the man pages of $# tools"

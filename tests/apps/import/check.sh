#!/usr/bin/env bash
# Runs multipress-import once in a scratch folder and checks its exit code, standard output,
# standard error and output file.
#
# check.sh BINARY [checks...] -- ARGS...
#   --exit N               expected exit code (default 0)
#   --stdout FILE          standard output equals FILE byte for byte ("-": must be empty)
#   --stdout-has TEXT      standard output contains TEXT
#   --stderr FILE          standard error equals FILE byte for byte ("-": must be empty), with
#                          the scratch folder written {scratch} in it
#   --stderr-starts TEXT   standard error starts with TEXT
#   --stderr-has TEXT      standard error contains TEXT
#   --output FILE          SCRATCH/out/multipress.tsv equals FILE ("none": must not exist)
#   --copy DIR             copies the contents of DIR into SCRATCH/out first (a data folder)
#   --no-home              HOME is unset
#   --stdout-to WHERE      standard output goes to /dev/full ("full") or into a pipe whose
#                          reader has gone ("closed-pipe") instead of being checked
#   --older TEXT           SCRATCH/out/multipress.tsv holds TEXT before the run; without
#                          --output it must still hold TEXT, with its modification time,
#                          afterwards
#   --older-file FILE      the same with the content of FILE
#   --previous FILE        SCRATCH/out/multipress.previous.tsv equals FILE afterwards ("none":
#                          must not exist); without it the file must not exist either
# In ARGS and TEXT, {scratch} is replaced by the scratch folder. HOME points to an empty,
# read-only folder in it, which must still be empty afterwards: the job needs no folder of the
# user's and creates none, and the real home folder is never touched. SCRATCH/out must hold
# nothing but the output file (and what --copy put there) afterwards.
set -uo pipefail

binary=$1
shift
exit_expected=0
stdout_file="" stdout_has="" stderr_file="" stderr_starts="" stderr_has="" output_file="" older="" copy=""
no_home="" stdout_to=""
older_file="" previous_file="none"
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    case $1 in
        --exit) exit_expected=$2 ;;
        --stdout) stdout_file=$2 ;;
        --stdout-has) stdout_has=$2 ;;
        --stderr) stderr_file=$2 ;;
        --stderr-starts) stderr_starts=$2 ;;
        --stderr-has) stderr_has=$2 ;;
        --output) output_file=$2 ;;
        --older) older=$2 ;;
        --older-file) older_file=$2 ;;
        --previous) previous_file=$2 ;;
        --copy) copy=$2 ;;
        --no-home) no_home=1; shift; continue ;;
        --stdout-to) stdout_to=$2 ;;
        *) echo "check.sh: unknown check $1" >&2; exit 2 ;;
    esac
    shift 2
done
shift

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/out"
chmod 555 "$scratch/home"
output="$scratch/out/multipress.tsv"
if [ -n "$copy" ]; then
    cp -R "$copy"/. "$scratch/out/"
    copied=$(ls -A "$copy")
fi
if [ -n "$older_file" ]; then
    older=$(cat "$older_file"; printf x)
    older=${older%x}
fi
if [ -n "$older" ]; then
    printf '%s' "$older" > "$output"
    touch -d '2001-02-03 04:05:06' "$output"
    older_time=$(stat -c %Y "$output")
fi

args=()
for arg in "$@"; do
    args+=("${arg//\{scratch\}/$scratch}")
done

# Runs the command with HOME as asked (unset, or the read-only empty folder).
run() {
    if [ -n "$no_home" ]; then env -u HOME "$@"; else HOME="$scratch/home" "$@"; fi
}
case $stdout_to in
    full) run "$binary" "${args[@]}" > /dev/full 2> "$scratch/stderr" ;;
    closed-pipe)
        # The reader goes at once; a dump longer than the pipe holds meets it gone.
        run "$binary" "${args[@]}" 2> "$scratch/stderr" | head -c 1 > /dev/null
        (exit "${PIPESTATUS[0]}") ;;
    *) run "$binary" "${args[@]}" > "$scratch/stdout" 2> "$scratch/stderr" ;;
esac
status=$?

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
same() {  # actual expected what
    if [ "$2" = "-" ]; then
        [ -s "$1" ] && { fail "$3 is not empty:"; head -c 2000 "$1" >&2; echo >&2; }
    elif ! cmp -s "$1" "$2"; then
        fail "$3 differs from $2:"
        diff <(cat "$2") <(cat "$1") | head -c 4000 >&2
    fi
}
has() {  # file text what; the text may span lines
    [[ "$(cat "$1")" == *"$2"* ]] || { fail "$3 lacks '$2':"; head -c 2000 "$1" >&2; echo >&2; }
}

[ "$status" -eq "$exit_expected" ] || fail "exit code $status, expected $exit_expected"
[ -n "$stdout_file" ] && same "$scratch/stdout" "$stdout_file" "standard output"
[ -n "$stdout_has" ] && has "$scratch/stdout" "$stdout_has" "standard output"
if [ -n "$stderr_file" ]; then
    sed "s|$scratch|{scratch}|g" "$scratch/stderr" > "$scratch/stderr-shown"
    same "$scratch/stderr-shown" "$stderr_file" "standard error"
fi
[ -n "$stderr_has" ] && has "$scratch/stderr" "${stderr_has//\{scratch\}/$scratch}" "standard error"
if [ -n "$stderr_starts" ]; then
    prefix=${stderr_starts//\{scratch\}/$scratch}
    actual=$(head -c ${#prefix} "$scratch/stderr")
    [ "$actual" = "$prefix" ] || fail "standard error starts '$(head -c 300 "$scratch/stderr")', expected '$prefix'"
fi
if [ "$output_file" = "none" ]; then
    [ -e "$output" ] && fail "the output file was written"
elif [ -n "$output_file" ]; then
    if [ -e "$output" ]; then same "$output" "$output_file" "the output file"; else fail "no output file"; fi
fi
if [ -n "$older" ] && [ -z "$output_file" ]; then
    [ "$(cat "$output"; printf x)" = "${older}x" ] || fail "the older output file changed"
    [ "$(stat -c %Y "$output")" = "$older_time" ] || fail "the older output file was touched"
fi
previous="$scratch/out/multipress.previous.tsv"
if [ "$previous_file" = "none" ]; then
    [ -e "$previous" ] && fail "an earlier file was kept"
elif [ -e "$previous" ]; then
    same "$previous" "$previous_file" "the kept earlier file"
else
    fail "no earlier file kept"
fi
leftovers=$(find "$scratch/out" -mindepth 1 -maxdepth 1 ! -name multipress.tsv ! -name multipress.previous.tsv)
if [ -n "$copy" ]; then
    leftovers=$(grep -vxF "$(printf '%s\n' "$copied" | sed "s|^|$scratch/out/|")" <<< "$leftovers")
fi
[ -z "$leftovers" ] || fail "files left beside the output: $leftovers"
created=$(ls -A "$scratch/home")
[ -z "$created" ] || fail "created in HOME: $created"

[ "$failures" -eq 0 ]

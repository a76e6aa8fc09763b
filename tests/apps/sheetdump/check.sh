#!/usr/bin/env bash
# Runs sheet-dump once in a scratch folder and checks its exit code, standard output and
# standard error.
#
# check.sh BINARY [checks...] -- ARGS...
#   --exit N               expected exit code (default 0)
#   --stdout FILE          standard output equals FILE byte for byte ("-": must be empty)
#   --stdout-has TEXT      standard output contains TEXT
#   --stderr FILE          standard error equals FILE byte for byte ("-": must be empty)
#   --stderr-line TEXT     standard error is exactly the one line TEXT
#   --stderr-starts TEXT   standard error starts with TEXT
#   --zip NAME ENTRY       before the run, SCRATCH/NAME becomes a ZIP archive holding ENTRY
#   --stdout-to WHERE      standard output goes to /dev/full ("full") or into a pipe whose
#                          reader has gone ("closed-pipe") instead of being checked
#   --lines NAME COUNT     before the run, SCRATCH/NAME holds COUNT lines "1,2,3"
#   --bare-home            HOME is an empty folder, which must still be empty afterwards
# In ARGS and TEXT, {scratch} is replaced by the scratch folder. HOME points to a prepared
# folder in it, so the real home folder is never touched.
set -uo pipefail

binary=$1
shift
exit_expected=0
stdout_file="" stdout_has="" stderr_file="" stderr_line="" stderr_starts="" zip_name="" zip_entry=""
bare_home="" stdout_to="" lines_name="" lines_count=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    case $1 in
        --exit) exit_expected=$2 ;;
        --stdout) stdout_file=$2 ;;
        --stdout-has) stdout_has=$2 ;;
        --stderr) stderr_file=$2 ;;
        --stderr-line) stderr_line=$2 ;;
        --stderr-starts) stderr_starts=$2 ;;
        --zip) zip_name=$2; zip_entry=$3; shift ;;
        --stdout-to) stdout_to=$2 ;;
        --lines) lines_name=$2; lines_count=$3; shift ;;
        --bare-home) bare_home=1; shift; continue ;;
        *) echo "check.sh: unknown check $1" >&2; exit 2 ;;
    esac
    shift 2
done
shift

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -n "$bare_home" ]; then
    mkdir -p "$scratch/home"
else
    mkdir -p "$scratch/home/Documents" "$scratch/home/Downloads"
fi
if [ -n "$zip_name" ]; then
    mkdir "$scratch/zip"
    cp "$zip_entry" "$scratch/zip/"
    (cd "$scratch/zip" && cmake -E tar cf "$scratch/$zip_name" --format=zip "$(basename "$zip_entry")") || exit 2
fi

if [ -n "$lines_name" ]; then
    yes 1,2,3 | head -n "$lines_count" > "$scratch/$lines_name"
fi

args=()
for arg in "$@"; do
    args+=("${arg//\{scratch\}/$scratch}")
done

case $stdout_to in
    full) HOME="$scratch/home" "$binary" "${args[@]}" > /dev/full 2> "$scratch/stderr" ;;
    closed-pipe)
        # The reader goes at once; a dump longer than the pipe holds meets it gone.
        HOME="$scratch/home" "$binary" "${args[@]}" 2> "$scratch/stderr" | head -c 1 > /dev/null
        (exit "${PIPESTATUS[0]}") ;;
    *) HOME="$scratch/home" "$binary" "${args[@]}" > "$scratch/stdout" 2> "$scratch/stderr" ;;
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

[ "$status" -eq "$exit_expected" ] || fail "exit code $status, expected $exit_expected"
[ -n "$stdout_file" ] && same "$scratch/stdout" "$stdout_file" "standard output"
if [ -n "$stdout_has" ]; then
    grep -qF -- "$stdout_has" "$scratch/stdout" ||
        { fail "standard output lacks '$stdout_has':"; head -c 2000 "$scratch/stdout" >&2; }
fi
[ -n "$stderr_file" ] && same "$scratch/stderr" "$stderr_file" "standard error"
if [ -n "$stderr_line" ]; then
    printf '%s\n' "${stderr_line//\{scratch\}/$scratch}" > "$scratch/expected-stderr"
    same "$scratch/stderr" "$scratch/expected-stderr" "standard error"
fi
if [ -n "$stderr_starts" ]; then
    prefix=${stderr_starts//\{scratch\}/$scratch}
    actual=$(head -c ${#prefix} "$scratch/stderr")
    [ "$actual" = "$prefix" ] || fail "standard error starts '$(head -c 300 "$scratch/stderr")', expected '$prefix'"
fi
if [ -n "$bare_home" ]; then
    created=$(ls -A "$scratch/home")
    [ -z "$created" ] || fail "created in HOME: $created"
fi

[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The bash completion: it offers exactly the options that `mkbook --help`
# lists, and completes options, styles and file names. Run in the source tree,
# whose examples/hello.txt the file names are completed to.
#   check_completion.sh COMPLETION_FILE MKBOOK
set -u
completion=$1
program=$2
failures=0
fail() { echo "check_completion: $*" >&2; failures=$((failures + 1)); }

# What the completion replies for a line whose last word is the one completed,
# one reply a line, sorted.
replies() {
  bash --norc --noprofile -c '
    compopt() { :; }   # only a completion that bash itself runs has options to set
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _mkbook mkbook "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' replies "$completion" "$@" | sed '/^$/d' | sort
}

# The options of --help: "  -t, --title=TITLE  ...", "      --split  ...", and
# those of its usage lines ("  or:  mkbook --check RECORD...").
listed=$({
  "$program" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//; s/=[^,]*//g; s/, /\n/g'
  "$program" --help | grep -E '^(Usage:| +or:)' | grep -oE -- '--[a-z]+'
} | sort -u)
offered=$(replies mkbook -)
[ -n "$listed" ] || fail "no option found in mkbook --help"
[ "$offered" = "$listed" ] ||
  fail "the completion's options differ from those of mkbook --help (< completion, > --help):
$(diff <(echo "$offered") <(echo "$listed"))"

# EXPECTED WORDS...: the replies, space-separated, for the line of WORDS.
check() {
  local want=$1 got
  shift
  got=$(replies "$@" | paste -sd ' ')
  [ "$got" = "$want" ] || fail "'$*' completes to '$got', not '$want'"
}
check "--split"             mkbook --sp
check "--split --style"     mkbook --s
check "--verbose --version" mkbook --ver
check "book lyrical"        mkbook -s ""
check "lyrical"             mkbook -t Novel --style l
check "book lyrical"        mkbook --style = ""
check "book"                mkbook --style = b
check "--style=book"        mkbook --style=b
check ""                    mkbook -t ""
check ""                    mkbook --intro ""
check "examples/hello.txt"  mkbook -o examples/h
check "examples/hello.txt"  mkbook --output = examples/h
check "examples/hello.txt"  mkbook -t Hello examples/h
check ""                    mkbook -- --s

if [ "$failures" -ne 0 ]; then
  echo "check_completion: $failures check(s) failed" >&2
  exit 1
fi
echo "bash completion: the options of --help, their values and file names"

#!/usr/bin/env bash
# Checks the Debian package: lintian finds nothing to say, its files, its
# control fields, its manual page, licence and changelog, and that the program
# in it runs.
#   tests/package/check_deb.sh FILE.deb      checks that package
#   tests/package/check_deb.sh --build DIR   builds it in DIR as `make deb` does, then checks it
#   tests/package/check_deb.sh               the same in a temporary directory
# Exit status: 0 all checks pass, 1 a check fails, 77 a tool is missing.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)

for tool in dpkg-deb dpkg-shlibdeps dpkg-buildflags groff file gzip setsid make cmake lintian readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "check_deb: $tool is missing (scripts/install-deps deb installs it)" >&2
    exit 77
  fi
done

temporary=
trap '[ -z "$temporary" ] || rm -rf "$temporary"' EXIT

build_package() {
  local dir=$1
  mkdir -p "$dir"
  rm -f "$dir"/mkbook_*.deb
  # A make that runs this test must not hand its jobserver to ours.
  if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
      make -C "$source_dir" --no-print-directory deb DEB_BUILD="$dir" >"$dir/build.log" 2>&1; then
    cat "$dir/build.log" >&2
    echo "check_deb: building the package failed" >&2
    exit 1
  fi
  local built=("$dir"/mkbook_*.deb)
  if [ ${#built[@]} -ne 1 ] || [ ! -f "${built[0]}" ]; then
    echo "check_deb: expected one mkbook_*.deb in $dir, found: ${built[*]}" >&2
    exit 1
  fi
  package=${built[0]}
}

case "${1:-}" in
  --build) [ $# -eq 2 ] || { echo "usage: $0 [FILE.deb | --build DIR]" >&2; exit 2; }
           build_package "$(realpath -m "$2")"; work=$(realpath -m "$2")/check ;;
  "") temporary=$(mktemp -d); build_package "$temporary"; work=$temporary/check ;;
  *) package=$(realpath "$1"); temporary=$(mktemp -d); work=$temporary ;;
esac
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
  echo "check_deb: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^project(mkbook VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || fail "no version found in CMakeLists.txt"

# Lintian: no error and no warning.
if ! lintian --fail-on error,warning "$package" >"$work/lintian" 2>&1; then
  fail "lintian: $(grep -v 'running with root privileges' "$work/lintian")"
fi

# The files: everything under /usr and owned by root, with the usual modes
# (programs in usr/bin executable), and among them the program, its manual
# page, its copyright file and its changelog.
while read -r mode owner path; do
  case "$mode $path" in
    d*" ./usr/"*) want=drwxr-xr-x ;;
    *" ./usr/bin/"*) want=-rwxr-xr-x ;;
    *" ./usr/"*) want=-rw-r--r-- ;;
    *) fail "$path lies outside /usr"; continue ;;
  esac
  [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
  [ "$owner" = root/root ] || fail "$path is owned by $owner, not root/root"
done < <(dpkg-deb -c "$package" | awk '$6 != "./" { print $1, $2, $6 }')
for path in usr/bin/mkbook usr/share/man/man1/mkbook.1.gz \
            usr/share/doc/mkbook/copyright usr/share/doc/mkbook/changelog.gz; do
  dpkg-deb -c "$package" | awk '{ print $6 }' | grep -qx "./$path" || fail "the package lacks /$path"
done

# The control fields.
field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = mkbook ] || fail "Package is '$(field Package)', not mkbook"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)', not $(dpkg --print-architecture)"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)', not utils"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# The C++ runtime is linked into the program, so only these remain.
for library in libc6 libtinfo6; do
  grep -Eq "(^|, )${library//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $library: '$depends'"
done
description=$(field Description)
summary=$(head -n 1 <<<"$description")
[ -n "$summary" ] && [ ${#summary} -le 80 ] || fail "Description's summary is empty or too long: '$summary'"
[ "$(wc -l <<<"$description")" -ge 2 ] || fail "Description has no long description"

dpkg-deb -x "$package" "$work/root"

# The program is stripped, and it runs: without a terminal it says so.
program=$work/root/usr/bin/mkbook
kind=$(file -b "$program")
[[ $kind == ELF*", stripped"* ]] || fail "the program is not a stripped ELF executable: $kind"
# Nor does it keep the compiler's notes, which Debian's packages strip too.
unneeded=$(readelf -SW "$program" | sed -n 's/.*\] *\(\.comment\|\.note\) .*/\1/p' | paste -sd ' ')
[ -z "$unneeded" ] || fail "the program keeps the section(s) $unneeded"
status=0
setsid -w "$program" </dev/null >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || fail "without a terminal the program ended with status $status"
[ ! -s "$work/stdout" ] || fail "without a terminal the program wrote to standard output: $(cat "$work/stdout")"
[ "$(cat "$work/stderr")" = "mkbook: needs a terminal to ask its questions" ] ||
  fail "without a terminal the program wrote: '$(cat "$work/stderr")'"

# --ascii opens libunistring by its soname, a link that dpkg-shlibdeps does
# not see: the package that holds that soname is in Depends by hand, and the
# program finds the library.
soname=$(grep -ao 'libunistring\.so\.[0-9]*' "$program" | head -n 1 || true)
owner=$(dpkg-query -S "*/$soname" 2>/dev/null | sed -n '1s/[:,].*//p' || true)
[ -n "$owner" ] || fail "no installed package holds $soname, which the program opens"
grep -Eq "(^|, )$owner( |,|$)" <<<"$depends" || fail "Depends lacks $owner, which holds $soname: '$depends'"
ascii=$(printf 'caf\303\251' | "$program" --ascii -o - - | tail -n 1 || true)
[ "$ascii" = $'" cafe"\r' ] || fail "--ascii made the text line '$ascii', not \" cafe\""

# Compressed files are made without a name or time stamp (gzip -n).
reproducible_gzip() {
  local header
  gzip -t "$1" 2>/dev/null || return 1
  read -r -a header < <(od -An -tu1 -N8 "$1")
  (( (header[3] & 8) == 0 && header[4] + header[5] + header[6] + header[7] == 0 ))
}

# The copyright file: the licence of LICENSE in Debian's machine-readable form.
copyright=$work/root/usr/share/doc/mkbook/copyright
if [ -f "$copyright" ]; then
  head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file does not start with the machine-readable format's Format line"
  grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat (MIT) licence"
  holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
  grep -qx "Copyright: $holder" "$copyright" || fail "the copyright file does not name '$holder' as LICENSE does"
  # The licence's terms follow as continuation lines, " ." for an empty one.
  sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$work/terms"
  sed -n '/^Permission/,$p' "$source_dir/LICENSE" | cmp -s - "$work/terms" ||
    fail "the copyright file does not hold the terms of LICENSE"
fi

# The changelog: compressed as Debian wants it, its latest entry this version.
changelog=$work/root/usr/share/doc/mkbook/changelog.gz
if [ -f "$changelog" ]; then
  reproducible_gzip "$changelog" || fail "the changelog is not compressed with gzip -n"
  gzip -dc "$changelog" | head -n 1 | grep -q "^mkbook ($version) " ||
    fail "the changelog's latest entry is not for mkbook $version: $(gzip -dc "$changelog" | head -n 1)"
fi

# The manual page: the one from docs/, compressed without a name or time
# stamp, for this version, and free of warnings.
page=$work/root/usr/share/man/man1/mkbook.1.gz
if gzip -t "$page" 2>/dev/null; then
  reproducible_gzip "$page" || fail "the manual page was compressed with its name or time stamp (gzip -n)"
  gzip -dc "$page" | cmp -s - "$source_dir/docs/mkbook.1" || fail "the manual page differs from docs/mkbook.1"
  gzip -dc "$page" | grep -q "^\.TH MKBOOK 1 [^ ]* \"mkbook $version\"" ||
    fail "the manual page's .TH line does not name mkbook $version"
  warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"
else
  fail "the manual page is not a valid gzip file"
fi

if [ "$failures" -ne 0 ]; then
  echo "check_deb: $failures check(s) failed for $package" >&2
  exit 1
fi
echo "check_deb: $package is in order"

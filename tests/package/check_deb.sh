#!/usr/bin/env bash
# Checks the Debian package that `make deb` built in DIR: lintian has nothing
# to say of the package or of the upload (.changes); the files, their modes
# and the control fields; that the program is linked to the shared C++
# runtime and stripped; the manual page, licence and changelog; and the tests
# of debian/tests, run on the package's own program and completion.
#   tests/package/check_deb.sh DIR
# Exit status: 0 all checks pass, 1 a check fails, 2 no package in DIR.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 DIR (where make deb built the package)" >&2; exit 2; }
packages=("$1"/mkbook_*.deb)
changes=("$1"/mkbook_*.changes)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ] || [ ${#changes[@]} -ne 1 ] || [ ! -f "${changes[0]}" ]; then
  echo "check_deb: $1 should hold one mkbook_*.deb and one mkbook_*.changes: make deb" >&2
  exit 2
fi
package=$(realpath "${packages[0]}")
changes=$(realpath "${changes[0]}")

# Everything this check makes, lintian's own temporary files included, is in
# one folder, removed at the end.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
export TMPDIR=$work/tmp

failures=0
fail() {
  echo "check_deb: $*" >&2
  failures=$((failures + 1))
}

version=$(sed -n 's/^project(mkbook VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ -n "$version" ] || fail "no version found in CMakeLists.txt"
changelog_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog's latest entry is $changelog_version, CMakeLists.txt's version $version"

# Lintian, pedantic tags included: nothing on the package, nothing on the upload.
for checked in "$package" "$changes"; do
  lintian --pedantic "$checked" >"$work/lintian" 2>&1 || true
  said=$(grep -v 'running with root privileges' "$work/lintian" || true)
  [ -z "$said" ] || fail "lintian on $(basename "$checked"): $said"
done

# The files: everything under /usr and owned by root, with the usual modes
# (programs in usr/bin executable), and among them those the package is for.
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
for path in usr/bin/mkbook usr/share/man/man1/mkbook.1.gz usr/share/bash-completion/completions/mkbook \
            usr/share/doc/mkbook/copyright usr/share/doc/mkbook/changelog.gz \
            usr/share/doc/mkbook/examples/hello.txt; do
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
# The shared libraries the program is linked to, as dpkg-shlibdeps found them.
for library in libc6 libtinfo6 libstdc++6 libgcc-s1; do
  grep -Eq "(^|, )${library//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $library: '$depends'"
done
description=$(field Description)
summary=$(head -n 1 <<<"$description")
[ -n "$summary" ] && [ ${#summary} -le 80 ] || fail "Description's summary is empty or too long: '$summary'"
[ "$(wc -l <<<"$description")" -ge 2 ] || fail "Description has no long description"

dpkg-deb -x "$package" "$work/root"

# The program: linked to the shared C++ runtime, whose fixes then reach it,
# stripped, without the compiler's notes, and it runs: without a terminal it
# says so.
program=$work/root/usr/bin/mkbook
needed=$(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }' | paste -sd ' ')
[[ " $needed " == *" libstdc++.so.6 "* ]] || fail "the program does not need libstdc++.so.6: it needs $needed"
kind=$(file -b "$program")
[[ $kind == ELF*", stripped"* ]] || fail "the program is not a stripped ELF executable: $kind"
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

# The copyright file: debian/copyright, in the machine-readable format, whose
# licence is the one of LICENSE.
copyright=$work/root/usr/share/doc/mkbook/copyright
if [ -f "$copyright" ]; then
  cmp -s "$copyright" "$source_dir/debian/copyright" || fail "the copyright file is not debian/copyright"
  head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file does not start with the machine-readable format's Format line"
  holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
  grep -qx "Copyright: $holder" "$copyright" || fail "the copyright file does not name '$holder' as LICENSE does"
  # The licence's terms follow as continuation lines, " ." for an empty one.
  sed -n '/^License: Expat$/,$p' "$copyright" | sed -n '/^ /,$p' | sed 's/^ //; s/^\.$//' >"$work/terms"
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

# The package's own tests, on its program, examples and completion.
for test in make-book completion; do
  mkdir "$work/$test"
  if ! AUTOPKGTEST_TMP=$work/$test MKBOOK=$program MKBOOK_EXAMPLES=$work/root/usr/share/doc/mkbook/examples \
       MKBOOK_COMPLETIONS=$work/root/usr/share/bash-completion/completions \
       "$source_dir/debian/tests/$test" >"$work/$test.log" 2>&1; then
    fail "debian/tests/$test: $(cat "$work/$test.log")"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "check_deb: $failures check(s) failed for $package" >&2
  exit 1
fi
echo "check_deb: $package and $(basename "$changes") are in order"

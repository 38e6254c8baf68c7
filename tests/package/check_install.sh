#!/usr/bin/env bash
# make install and make uninstall (scripts/install-files), each case in a
# staged root of its own (DESTDIR), which stands for / and is listed, with the
# contents of its files, before and after: an uninstall leaves the root as it
# was before the install, whatever happened to the build in between, and a
# refused install or uninstall changes nothing.
#   check_install.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build=$2
script=$source_dir/scripts/install-files
work=$(mktemp -d "$build/install-test.XXXXXX")
chmod 755 "$work"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "check_install: $case: $*" >&2; failures=$((failures + 1)); }

# A root as Debian leaves /usr/local, with a file of the user's own in it.
new_root() {
  root=$work/$case
  mkdir -p "$root/usr/local/bin" "$root/usr/local/share/man" "$root/opt/other"
  echo keep >"$root/opt/other/file"
}
listing() { (cd "$root" && find . -printf '%y %m %p\n' | sort && find . -type f -exec sha256sum {} + | sort); }
# PREFIX [DESTDIR] -- ACTION [ARGS]: the script run from / (no checkout there),
# its output kept in $out and its status in $status.
run() {
  local prefix=$1 destdir=$root
  shift
  [ "$1" = -- ] || { destdir=$1; shift; }
  shift
  out=$(cd / && PREFIX=$prefix DESTDIR=$destdir "$script" "$@" 2>&1)
  status=$?
}
install_to() { run "$@" -- install "$build"; }
uninstall_from() { run "$@" -- uninstall; }
expect() {  # STATUS WORDS: the last run ended so and said WORDS
  [ "$status" -eq "$1" ] || fail "status $status, not $1: $out"
  [ -z "${2:-}" ] || grep -qF -- "$2" <<<"$out" || fail "did not say '$2': $out"
}
same_as() { [ "$(listing)" = "$1" ] || fail "the root differs: $(diff <(echo "$1") <(listing) | head -20)"; }

case=installs_the_program_and_its_record
new_root
install_to /usr/local; expect 0
for path in bin/mkbook share/man/man1/mkbook.1.gz share/bash-completion/completions/mkbook \
            share/mkbook/install-record; do
  [ -f "$root/usr/local/$path" ] || fail "no /usr/local/$path"
done
"$root/usr/local/bin/mkbook" --version >/dev/null || fail "the installed program does not run"

case=uninstall_after_the_build_is_gone
new_root; before=$(listing)
install_to /usr/local; expect 0
# The uninstall is run from /, with no build given: it reads the record alone.
uninstall_from /usr/local; expect 0 "Removed $root/usr/local/bin/mkbook"
same_as "$before"
uninstall_from /usr/local; expect 1 "nothing was installed"

case=a_foreign_program_is_left_alone
new_root
printf '#!/bin/sh\necho mine\n' >"$root/usr/local/bin/mkbook"; chmod 644 "$root/usr/local/bin/mkbook"
before=$(listing)
install_to /usr/local; expect 1 "$root/usr/local/bin/mkbook (no install of mkbook to /usr/local made it)"
same_as "$before"
uninstall_from /usr/local; expect 1
same_as "$before"

case=two_prefixes_each_uninstalled_alone
new_root; before=$(listing)
install_to /opt/mkbook; expect 0
only_opt=$(listing)
install_to /usr/local; expect 0
uninstall_from /usr/local; expect 0
same_as "$only_opt"
uninstall_from /opt/mkbook; expect 0
same_as "$before"

case=a_second_install_keeps_the_directories_of_the_first
new_root; before=$(listing)
install_to /opt/mkbook; expect 0
install_to /opt/mkbook; expect 0
install_to /opt/mkbook/; expect 0
uninstall_from /opt/./mkbook; expect 0
same_as "$before"

case=a_file_changed_after_the_install_is_kept
new_root
install_to /usr/local; expect 0
echo mine >"$root/usr/local/bin/mkbook"
install_to /usr/local; expect 1 "(changed since mkbook installed it)"
uninstall_from /usr/local; expect 0 "left in place: $root/usr/local/bin/mkbook"
[ "$(cat "$root/usr/local/bin/mkbook")" = mine ] || fail "the changed program was not kept"
[ ! -e "$root/usr/local/share/man/man1/mkbook.1.gz" ] || fail "the manual page was kept"

case=a_user_file_in_a_directory_the_install_made_stays
new_root
install_to /opt/mkbook; expect 0
echo notes >"$root/opt/mkbook/bin/notes"
uninstall_from /opt/mkbook; expect 0
[ -f "$root/opt/mkbook/bin/notes" ] || fail "the user's file is gone"
[ ! -e "$root/opt/mkbook/share" ] || fail "the empty directories the install made are left"

case=the_directories_of_a_destdir_that_the_install_made_go
new_root; before=$(listing)
install_to /usr/local "$root/stage/deep" ; expect 0
[ -x "$root/stage/deep/usr/local/bin/mkbook" ] || fail "nothing staged"
uninstall_from /usr/local "$root/stage/deep"; expect 0
same_as "$before"

case=a_moved_install_is_uninstalled_where_it_is_now
new_root
mkdir "$root/srv"; before=$(listing)
install_to /srv/mkbook; expect 0
mv "$root/srv/mkbook" "$root/srv/moved"
uninstall_from /srv/moved; expect 0
[ ! -e "$root/srv/moved" ] || fail "the moved install is left: $(find "$root/srv/moved")"
same_as "$before"

case=a_record_that_names_paths_outside_prefix_is_refused
new_root
install_to /opt/mkbook; expect 0
echo "file $(sha256sum <"$root/opt/other/file" | cut -d ' ' -f 1) ../other/file" \
  >>"$root/opt/mkbook/share/mkbook/install-record"
before=$(listing)
uninstall_from /opt/mkbook; expect 1 "is damaged"
same_as "$before"

case=a_record_that_names_a_directory_off_the_way_to_prefix_is_refused
new_root
mkdir "$root/srv"
install_to /opt/mkbook "$root/stage"; expect 0
echo "above $root/srv" >>"$root/stage/opt/mkbook/share/mkbook/install-record"
before=$(listing)
uninstall_from /opt/mkbook "$root/stage"; expect 1 "is damaged"
same_as "$before"

# PREFIX STATUS WORDS: a PREFIX that is refused before anything is done.
number=0
while read -r prefix want words; do
  [ "$prefix" != '""' ] || prefix=
  number=$((number + 1)); case=prefix_$number
  new_root; before=$(listing)
  install_to "$prefix"; expect "$want" "$words"
  uninstall_from "$prefix"; expect "$want" "$words"
  same_as "$before"
done <<'EOF'
rel       2 PREFIX must be an absolute path, not 'rel'
./usr     2 PREFIX must be an absolute path
""        2 PREFIX is empty
EOF

# Without the right to write under PREFIX: root's root, run as nobody (as
# another user runs it), or for a user a root whose directories it cannot write.
case=without_the_right_to_write
new_root
as_other=()
if [ "$(id -u)" -eq 0 ]; then
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
else
  chmod 555 "$root/usr/local" "$root/usr/local/bin" "$root/usr/local/share" "$root/usr/local/share/man"
fi
if ! "${as_other[@]}" test -x "$root"; then
  echo "check_install: $case skipped: nobody cannot reach $root"
else
  before=$(listing)
  out=$(cd / && PREFIX=/usr/local DESTDIR=$root "${as_other[@]}" "$script" install "$build" 2>&1); status=$?
  expect 1 "cannot write in it: nothing was installed. Install as root (sudo make install PREFIX=/usr/local DESTDIR=$root)"
  same_as "$before"
  if [ "$(id -u)" -ne 0 ]; then chmod 755 "$root/usr/local" "$root/usr/local/bin" "$root/usr/local/share" "$root/usr/local/share/man"; fi
  install_to /usr/local; expect 0
  if [ "$(id -u)" -ne 0 ]; then chmod 555 "$root/usr/local/bin"; fi
  installed=$(listing)
  out=$(cd / && PREFIX=/usr/local DESTDIR=$root "${as_other[@]}" "$script" uninstall 2>&1); status=$?
  expect 1 "Uninstall as the user who installed (sudo make uninstall PREFIX=/usr/local DESTDIR=$root)"
  same_as "$installed"
  chmod 755 "$root/usr/local/bin"
fi

if [ "$failures" -ne 0 ]; then
  echo "check_install: $failures check(s) failed" >&2
  exit 1
fi
echo "install and uninstall: only what an install made is replaced or removed"

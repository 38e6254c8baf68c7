#!/bin/sh
# make install and make uninstall, staged: an uninstall removes what the
# install put in place and the directories it created, and nothing else; one
# given another PREFIX or DESTDIR than the install's refuses and removes
# nothing.
#   check_install.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

# /opt stood before the install, with a file of its own in it.
mkdir -p "$stage/opt/other"
echo keep >"$stage/opt/other/file"
run() { DESTDIR="$stage" cmake -DBUILD="$build" -DPREFIX="$1" -P "$source_dir/cmake/$2.cmake" >/dev/null 2>&1; }

run /opt/mkbook install || fail "the staged install failed"
[ -x "$stage/opt/mkbook/bin/mkbook" ] || fail "no program installed"
[ -f "$stage/opt/mkbook/share/man/man1/mkbook.1.gz" ] || fail "no manual page installed"

if run /usr/local uninstall; then fail "an uninstall with another PREFIX went ahead"; fi
[ -x "$stage/opt/mkbook/bin/mkbook" ] || fail "a refused uninstall removed the program"

run /opt/mkbook uninstall || fail "the uninstall failed"
[ ! -e "$stage/opt/mkbook" ] || fail "the directories the install created are left: $(find "$stage/opt/mkbook")"
[ -f "$stage/opt/other/file" ] || fail "a file the install did not put there is gone"
[ -d "$stage/opt" ] || fail "/opt, which stood before the install, is gone"
echo "install and uninstall: only what the install made is removed"

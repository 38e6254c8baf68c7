#!/bin/sh
# Each folder of src/ includes only the folders below it, so no two folders
# include each other: the layers of docs/design.md. Only the entry reaches
# the terminal and its keys; the record reaches neither the terminal nor the character
# sets, but through what the run hands down. Prints every include that
# breaks the rule and fails if there is one.
#   check_includes.sh SOURCE_DIR
set -eu
src="$1/src"

allowed() {
  case "$1" in
    main) echo "main failure text record console files keys terminal charset host base" ;;
    failure) echo "failure console files host base" ;;
    text) echo "text files host base" ;;
    record) echo "record files host base" ;;
    files) echo "files charset host base" ;;
    console) echo "console base" ;;
    keys) echo "keys terminal charset host base" ;;
    terminal) echo "terminal charset host base" ;;
    charset) echo "charset base" ;;
    host) echo "host base" ;;
    base) echo "base" ;;
    *) echo "" ;;
  esac
}

broken=0
for folder in "$src"/*/; do
  layer=$(basename "$folder")
  permitted=$(allowed "$layer")
  if [ -z "$permitted" ]; then
    echo "src/$layer: a folder that has no place among the layers"
    broken=1
    continue
  fi
  # Every project include: #include "folder/file.hpp".
  for file in "$folder"*; do
    for included in $(sed -n 's|^#include "\([a-z_]*\)/[^"]*".*|\1|p' "$file" | sort -u); do
      case " $permitted " in
        *" $included "*) ;;
        *) echo "src/$layer/$(basename "$file") includes $included/, a layer it may not reach"; broken=1 ;;
      esac
    done
  done
done
exit "$broken"

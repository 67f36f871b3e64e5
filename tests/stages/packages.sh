#!/bin/sh
# The release packages made (scripts/package, from the trees under
# BUILD-ROOT) and checked as a user installs them (scripts/test-package).
# The win32 and web trees under BUILD-ROOT must be the ones the other
# stages use, so that no tree is built twice.
# Usage: packages.sh SOURCE BUILD-ROOT DIST WORK TIC-CAPTURE WIN32-TREE WEB-TREE
set -eu
source=$1 root=$2 dist=$3 work=$4 capture=$5
same() {  # same NAME TREE: ROOT/NAME is TREE
  [ "$(realpath -m "$root/$1")" = "$(realpath -m "$2")" ] ||
    { echo "the packages would build $root/$1, not the tree $2 the other stages use"; exit 1; }
}
same build-win32 "$6"
same build-web "$7"
"$source/scripts/package" "$root" "$dist"
exec "$source/scripts/test-package" "$dist" "$capture" "$work"

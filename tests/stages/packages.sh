#!/bin/sh
# The release packages made (scripts/package, from the trees under
# BUILD-ROOT) and checked as a user installs them (scripts/test-package).
# Usage: packages.sh SOURCE BUILD-ROOT DIST WORK TIC-CAPTURE
set -eu
source=$1 root=$2 dist=$3 work=$4 capture=$5
"$source/scripts/package" "$root" "$dist"
exec "$source/scripts/test-package" "$dist" "$capture" "$work"

#!/usr/bin/env bash
# Builds the user's guide into BUILDDIR/html: takes pictures of the windows with
# the screens tools (offscreen, against a real zelmarcd on the demo data), then
# runs Sphinx over a copy of the sources with the pictures beside them.
#   build.sh SOURCEDIR BUILDDIR UI_SCREENS PRODUCTS_SCREENS AR_SCREENS
set -euo pipefail
src=$1 build=$2 ui=$3 products=$4 ar=$5
work="$build/work"
rm -rf "$work"
mkdir -p "$work"
cp -r "$src/." "$work/src"
rm -f "$work/src/CMakeLists.txt" "$work/src/build.sh"
shots="$work/src/shots"
mkdir -p "$shots/main" "$shots/products" "$shots/receivables"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
# The three tools run side by side; each has a server of its own.
"$ui" "$shots/main" --demo >"$work/main.log" 2>&1 & a=$!
"$products" "$shots/products" >"$work/products.log" 2>&1 & b=$!
"$ar" "$shots/receivables" >"$work/receivables.log" 2>&1 & c=$!
status=0
for p in $a $b $c; do wait "$p" || status=1; done
if [ $status -ne 0 ]; then
  tail -n 20 "$work"/*.log >&2
  echo "guide: a screens tool failed" >&2
  exit 1
fi
# -W: a missing picture, a broken cross-reference or bad markup fails the build.
sphinx-build -q -W -b html -d "$work/doctrees" "$work/src" "$work/html"
rm -rf "$build/html"
mv "$work/html" "$build/html"

#!/usr/bin/env bash
# docs/make-pictures run twice writes the same bytes both times.
#   usage: make_pictures_twice.sh source-dir build-dir scratch-dir
set -eu
source=$1 build=$2 scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/first" "$scratch/second"
"$source/docs/make-pictures" "$build" "$scratch/first" >/dev/null
"$source/docs/make-pictures" "$build" "$scratch/second" >/dev/null
count=0
for first in "$scratch"/first/*.png; do
  name=$(basename "$first")
  cmp "$first" "$scratch/second/$name" || { echo "$name differs between two runs"; exit 1; }
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "make-pictures wrote no picture"; exit 1; }
echo "$count pictures, the same bytes in both runs"

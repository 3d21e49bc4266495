#!/bin/sh
# Fails when an object of the resident program keeps mutable data outside the
# RESIDENT section (plain .data or .bss, function-local statics included).
lib="$1"
out=$(objdump -h "$lib" | awk '
  /file format/ { obj = $1; next }
  $2 ~ /^\.(data|bss)(\..*)?$/ && $2 !~ /^\.data\.rel\.ro/ && $3 !~ /^0+$/ { print obj, $2, $3 }')
if [ -n "$out" ]; then
  echo "mutable data outside the resident section:"
  echo "$out"
  exit 1
fi
echo "resident data: all tagged"

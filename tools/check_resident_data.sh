#!/bin/sh
# Fails when an object of the resident program keeps mutable data outside the
# RESIDENT section (plain .data or .bss, function-local statics included),
# naming each variable and the fix.
lib="$1"
out=$(objdump -h "$lib" | awk '
  /file format/ { obj = $1; next }
  $2 ~ /^\.(data|bss)(\..*)?$/ && $2 !~ /^\.data\.rel\.ro/ && $3 !~ /^0+$/ { print obj, $2, $3 }')
if [ -n "$out" ]; then
  echo "mutable data outside the resident section:"
  echo "$out"
  # The variables themselves: data objects whose section is .data or .bss.
  objdump -t -C "$lib" | awk '
    /file format/ { obj = $1; next }
    $0 ~ / O \.(data|bss)/ {
      name = $0
      sub(/^.* O \.(data|bss)[^ \t]*[ \t]+[0-9a-f]+[ \t]+/, "", name)
      print "  " obj " " name
    }'
  echo "Fix: tag each with RESIDENT where it is defined (RESIDENT uint16_t name = 0;),"
  echo "or make it const when it never changes; a function-local static must become a"
  echo "RESIDENT variable at namespace scope."
  exit 1
fi
echo "resident data: all tagged"

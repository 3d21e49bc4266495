#!/bin/sh
# Fails when an object of the resident program keeps mutable data outside the
# RESIDENT section (plain .data or .bss, function-local statics included),
# naming each variable. Under the sanitizers .data and .bss also hold their
# own records (global descriptors, __odr_asan markers, unnamed .L labels);
# those are not ours and are told apart by name.
lib="$1"
[ -r "$lib" ] || { echo "usage: $0 LIBRARY-OR-OBJECT"; exit 2; }
symbols=$(objdump -t "$lib" | awk '
  /file format/ { obj = $1; sub(/:$/, "", obj); next }
  NF >= 6 && $(NF-2) ~ /^\.(data|bss)(\..*)?$/ && $(NF-2) !~ /^\.data\.rel\.ro/ {
    name = $NF; section = $(NF-2)
    if ($0 ~ / d  /) next                          # the section symbol itself
    if (name ~ /^(\.L|__odr_asan|__asan_|___asan_|__ubsan_|__sancov_|__start_|__stop_)/) next
    print obj, section, name
  }')
# Without sanitizers nothing unnamed may sit there either.
unnamed=$(objdump -h "$lib" | awk '
  /file format/ { obj = $1; sub(/:$/, "", obj); next }
  $2 ~ /^\.(data|bss)(\..*)?$/ && $2 !~ /^\.data\.rel\.ro/ && $3 !~ /^0+$/ { print obj }' | sort -u)
sanitized=$(objdump -t "$lib" | awk '/__odr_asan|__asan_|__ubsan_/ { print "yes"; exit }')
if [ -z "$sanitized" ] && [ -z "$symbols" ] && [ -n "$unnamed" ]; then
  echo "mutable data outside the resident section, in:"
  echo "$unnamed"
  echo "fix: tag each variable there RESIDENT (or make it const if it never changes)"
  exit 1
fi
if [ -n "$symbols" ]; then
  echo "mutable data outside the resident section:"
  echo "$symbols" | while read -r obj section name; do
    echo "  $(echo "$name" | c++filt) ($obj, $section): tag it RESIDENT, or make it const if it never changes"
  done
  exit 1
fi
echo "resident data: all tagged"

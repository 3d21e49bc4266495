#!/bin/sh
# Prints how ORVO.COM fills its 64 KiB segment and fails when it does not fit:
# code and data, zero-filled data (with the entry stacks), the review-mode
# stack reserve kept resident above them (the start runs on a stack inside
# it).
# With --reserve it prints only the size of the reserve.
reserve_bytes() {
  r=$(awk '/stack_reserve_bytes *=/ { for (i = 1; i <= NF; i++) if ($i == "stack_reserve_bytes") { v = $(i + 2); gsub(/[^0-9]/, "", v); print v } }' core/installation.h)
  echo "${r:-1700}"
}
if [ "$1" = "--reserve" ]; then reserve_bytes; exit 0; fi
elf="$1"
com="$2"
sym() { nm "$elf" | awk -v s="$2" '$3 == s { print $1 }' | head -n1; }
hex() { printf '%d' "0x$1"; }
start_end_symbol=$(sym "$elf" __start_only_end)
# What DOS loads ends with the start's code; the groups of review-mode code
# stored after it share one area of the resident part.
if [ -n "$start_end_symbol" ]; then image=$(( $(hex "$start_end_symbol") - 0x100 )); else image=$(wc -c < "$com"); fi
area=0
area_symbol=$(sym "$elf" __overlay_area)
[ -n "$area_symbol" ] && area=$(( $(hex "$(sym "$elf" __overlay_area_end)") - $(hex "$area_symbol") ))
# Each group's code, and its scratch data past the code where it has some.
groups=$(objdump -h "$elf" | awk '
  $2 ~ /^\.overlay_/ { name[++n] = substr($2, 10); code[substr($2, 10)] = $3 }
  $2 ~ /^\.scratch_/ { scratch[substr($2, 10)] = $3 }
  END { for (i = 1; i <= n; i++) print name[i], code[name[i]], scratch[name[i]] }' |
  while read -r name size extra; do
    printf '%s %d' "$name" "0x$size"
    [ -n "$extra" ] && printf ' + %d scratch' "0x$extra"
    printf ', '
  done | sed 's/, $//')
bss_start=$(hex "$(sym "$elf" __bss_start)")
end=$(hex "$(sym "$elf" _end)")
layout=platform/dos/dos_layout.h
def() { awk -v n="$1" '$1 == "#define" && $2 == n { print $3 }' "$layout"; }
stacks=0
for s in TIMER KEYBOARD SHARED; do
  stacks=$((stacks + $(def DOS_${s}_STACK)))
done
startup_stack=$(def DOS_STARTUP_STACK)
reserve=$(reserve_bytes)
paragraphs=$(( (end + reserve + 8) / 16 + 1 ))
# The start's own code lies above the reserve; it must fit in the segment too.
start_end=$(sym "$elf" __start_only_end)
top=$(( paragraphs * 16 ))
start_bytes=0
if [ -n "$start_end" ]; then
  start_end=$(hex "$start_end")
  start_begin=$(hex "$(objdump -h "$elf" | awk '$2 == ".start_only" { print $4 }')")
  start_bytes=$(( start_end - start_begin ))
  [ "$start_end" -gt "$top" ] && top=$start_end
fi
left=$(( 65536 - top ))
echo "ORVO.COM: image $image bytes, zero-filled $((end - bss_start)) bytes" \
  "(entry stacks $stacks), data end $(printf '%04Xh' "$end"), start-only code $start_bytes bytes (not kept)"
[ -n "$groups" ] && echo "ORVO.COM: brought-in code area $area bytes (groups: $groups)"
echo "ORVO.COM: resident $paragraphs paragraphs ($((paragraphs * 16)) bytes with the review stack reserve $reserve)"
if [ "$left" -lt 0 ]; then
  echo "ORVO.COM does not fit in its segment: $((-left)) bytes over" >&2
  exit 1
fi
echo "ORVO.COM: $left bytes left in the segment (the start runs on $startup_stack bytes inside the reserve)"

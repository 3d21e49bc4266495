#!/bin/sh
# Compiles every resident source as the DOS build does, as a check that the
# resident program uses nothing a freestanding real-mode program cannot have.
out=${1:-build/freestanding}
mkdir -p "$out"
flags="-m16 -march=i386 -mregparm=3 -Os -std=c++17 -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -fno-pic -fno-stack-protector -fno-threadsafe-statics -nostdlib -Wall -Wextra -Werror -I. -Iplatform/dos"
status=0
for src in platform/*.cpp core/*.cpp speech/*.cpp review/*.cpp windows/*.cpp files/*.cpp; do
  [ -f "$src" ] || continue
  obj="$out/$(echo "$src" | tr / _).o"
  if ! g++ $flags -c "$src" -o "$obj"; then
    echo "freestanding build failed: $src"
    status=1
  fi
done
[ $status = 0 ] && echo "freestanding 16-bit build: all resident sources compile"
exit $status

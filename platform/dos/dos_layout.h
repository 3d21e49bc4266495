// Sizes shared by the DOS start-up and entry code (assembly) and its C++ side.
#pragma once

// Private stacks of the interrupt entries, in bytes, each its handlers'
// deepest use (measured with the fill pattern in DOSBox, every entry driven:
// e2e/dosbox_dos_checks.py stacks, which make test runs) over three
// quarters, and 256 bytes more where the entry chains to the handler it
// replaced on this stack (a real BIOS, a disk cache, and the interrupts
// they let in). Deepest use measured: timer 240 (while a monitored window
// was read from the tick, on the background work's own stack; 491 was seen
// when that work ran on this one), keyboard 348 (a synthesizer restart from
// a hot key; 32-bit code under -m16 takes more stack than 16-bit code). The
// entries only programs reach share one stack (an entry nested in another
// goes below it, as entry.S says): 312 is the deepest of them.
#define DOS_TIMER_STACK 640
#define DOS_KEYBOARD_STACK 720
#define DOS_SHARED_STACK 672
#define DOS_ENTRY_COUNT 8

// Room left below the stack pointer of a BIOS or DOS call in progress for
// what the called code pushes there before it switches to its own stack.
#define DOS_CALL_OUT_MARGIN 256

// The stack the start runs on: it lies just above the data, inside the
// review-mode stack reserve that is kept resident anyway (1700 bytes, unused
// until review mode is first entered, which only a resident copy does).
#define DOS_STARTUP_STACK 1536

// Byte the private stacks are filled with before the first entry.
#define DOS_STACK_FILL 0x5A

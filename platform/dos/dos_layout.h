// Sizes shared by the DOS start-up and entry code (assembly) and its C++ side.
#pragma once

// Private stacks of the interrupt entries, in bytes, each covering its
// handlers' deepest use (measured with the fill pattern in DOSBox, every
// entry driven: e2e/dosbox_dos_checks.py stacks, which make test runs) with
// a quarter of the stack free, and 256 bytes free where the entry chains to
// the handler it replaced on this stack (a real BIOS, a disk cache, and the
// interrupts they let in). Deepest use measured: timer 152 (491 seen once,
// on a slower machine: room for it and the 256 bytes), keyboard 604 (a synthesizer restart from a hot key; 32-bit code
// under -m16 takes more stack than 16-bit code), disk 142, video 549,
// keyboard service 314, idle 142 (289 seen once), critical error 64,
// command 88.
#define DOS_TIMER_STACK 768
#define DOS_KEYBOARD_STACK 2048
#define DOS_DISK_STACK 448
#define DOS_VIDEO_STACK 896
#define DOS_KEYBOARD_SERVICE_STACK 1024
#define DOS_IDLE_STACK 512
#define DOS_CRITICAL_ERROR_STACK 128
#define DOS_COMMAND_STACK 512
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

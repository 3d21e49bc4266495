// The DOS build's start-up and entry code as its C++ side sees it.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

extern "C" {
// Assembly (entry.S), which takes its arguments on the stack; C++ passes
// its own in registers. The entry stubs hand the frame to a handler both
// ways (EAX and the stack).
#define ORVO_STACK_ARGS __attribute__((regparm(0)))
ORVO_STACK_ARGS void orvo_raise_interrupt(uint32_t number, Regs* r);
ORVO_STACK_ARGS void orvo_call_far(uint32_t target, Regs* r);
// A plain far call, no flags pushed: how an XMS driver is entered.
ORVO_STACK_ARGS void orvo_call_xms(uint32_t target, Regs* r);
ORVO_STACK_ARGS void orvo_run_on_stack(uint32_t top, void (*fn)());
// Arguments in registers (EAX, EDX, ECX), as C++ passes them.
uint16_t orvo_call_far_ax_dx(uint32_t target, uint32_t ax, uint32_t dx);
extern const uint16_t orvo_entry_offsets[entry_count];
extern const uint16_t orvo_entry_stack_bottom[entry_count];
extern const uint16_t orvo_entry_stack_top[entry_count];
extern uint8_t _end[];

// C++ (startup.cpp), called by the start-up code and the entry stubs.
int orvo_start();
extern void (*const orvo_entry_handlers[entry_count])(Regs&);
}

// Deepest use so far of an entry's private stack, in bytes, found from the
// fill pattern laid down at start.
uint16_t dos_stack_use(EntryPoint entry);
uint16_t dos_stack_size(EntryPoint entry);

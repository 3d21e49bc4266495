// The stack the tick's background work runs on, and the switch to it.
#pragma once

#include <stdint.h>

// Reading a window aloud from the tick goes through cell speech and the port
// driver into the BIOS: 412 bytes at the deepest (DOSBox, the stack filled
// with PCHECK fill: a monitored window read whole, colour bars tracked, new
// text read), over three quarters, and 256 bytes for the BIOS and the
// interrupts it lets in.
enum : uint16_t { timer_stack_size = 832 };

// Runs work on the background stack with interrupts on and the tick's
// interrupt ended, as work that takes time or speaks must run.
void run_background_work(void (*work)());

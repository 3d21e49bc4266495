// The stack the tick's background work runs on, and the switch to it.
#pragma once

#include <stdint.h>

// Reading a window aloud from the tick goes through cell speech and the port
// driver into the BIOS: about 650 bytes of 32-bit frames, with margin.
enum : uint16_t { timer_stack_size = 1024 };

// Runs work on the background stack with interrupts on and the tick's
// interrupt ended, as work that takes time or speaks must run.
void run_background_work(void (*work)());

// The timer tick: review-mode entry and the background task.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

extern uint16_t tick_busy;
// Held while the reader is off (reader mode 0); the tick honours it as it
// honours tick_busy. Defined with the reader-mode keys.
extern uint16_t reader_lock;
extern uint16_t installation_done;
extern uint16_t suspended;
extern uint16_t in_review_mode;
extern uint16_t review_request;
extern uint16_t drive_busy;
extern FarPtr indos_flag;
// DOS's critical-error byte, or null where DOS gives no sure address of it.
extern FarPtr critical_error_flag;
// True while DOS runs its critical-error handler ("Abort, Retry, Fail?").
bool dos_in_critical_error();
// Called at a tick on the tick's own stack with interrupts off, so it
// decides cheaply whether the tick has work; the work itself goes through
// run_background_work.
extern void (*background_task)();
extern uint16_t task_depth;
// Runs work on the background stack with interrupts on and the tick's
// interrupt ended, as work that takes time or speaks must run.
void run_background_work(void (*work)());

// Reading a window aloud from the tick goes through cell speech and the port
// driver into the BIOS: about 650 bytes of 32-bit frames, with margin.
enum : uint16_t { timer_stack_size = 1024 };

// The timer tick: review-mode entry and the background task.
#pragma once

#include <stdint.h>

#include "platform/background_work.h"
#include "platform/platform.h"
#include "platform/shared_state.h"  // in_review_mode
#include "speech/speech_keys.h"     // reader_lock

extern uint16_t tick_busy;
extern uint16_t installation_done;
extern uint16_t drive_busy;
// Called at a tick on the tick's own stack with interrupts off, so it
// decides cheaply whether the tick has work; the work itself goes through
// run_background_work.
extern void (*background_task)();
extern uint16_t task_depth;

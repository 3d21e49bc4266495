// State of the keystroke reading engine that other parts read, and silence.
#pragma once

#include <stdint.h>

typedef uint16_t (*EngineStep)(uint16_t);

extern EngineStep engine_running;  // the engine step feed_key while a script runs, else null
extern uint16_t engine_stop_request;
extern uint16_t engine_stall_count;

uint16_t silence(uint16_t);

// The keystroke reading engine: runs a reading script by feeding cursor keys
// to the program that asks the keyboard service for a key.
#pragma once

#include <stdint.h>

#include "review/reading_scripts.h"
#include "review/review_cursor.h"
#include "speech/speech_state.h"  // engine_stop_request, engine_stall_count

typedef uint16_t (*EngineStep)(uint16_t);

extern EngineStep engine_running;  // the engine step feed_key while a script runs, else null
extern ReadingScript current_script;  // set by the caller after start_key_feeding
extern ReviewCursor return_point;

extern const uint8_t back_up_marks[];
extern const uint8_t return_left[];

uint16_t silence(uint16_t);
// Ends a running reading, or asks the engine to when it is in the middle of
// a step or owes a back-up; speech is left alone.
void stop_reading();
// 1 started (the caller then sets current_script), 0 refused.
uint16_t start_key_feeding();
// request: the caller's AX (function in the high byte). The key to hand
// over, or 0 to let the request take its normal course.
uint16_t feed_key(uint16_t request);
uint16_t cursor_settled();
void start_pacing();


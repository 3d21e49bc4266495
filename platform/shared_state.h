// State the contexts share across folders: the flags they use instead of
// locks, review mode's state and the keys the colour-bar tracking follows.
// Defined here, below every folder that sets or reads it, so that none
// reaches up for it.
#pragma once

#include <stdint.h>

// While a hot key runs, the background task leaves the screen alone.
extern uint16_t keyboard_busy;
// Review mode runs (from its entry until its exit).
extern uint16_t in_review_mode;
// 1 while review mode's command loop runs. A key word the loop runs as its
// first command (the help key's), and then ends: kept while that command runs.
extern uint8_t review_loop_depth;
extern uint16_t pending_review_key;
// The application's cursor when review mode was entered: column, row, from 1.
extern uint8_t saved_application_cursor[2];

// The last key the application read through the keyboard service.
extern uint16_t last_key_read;
// Set: the next tracking pass acts as if Right arrow had just been read.
extern uint8_t bar_reread_request;

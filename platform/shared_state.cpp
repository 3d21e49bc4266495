/*
 * Gives the shared flags their resting values: nothing busy, no review mode, no key pending,
 * cursor at 1,1.
 */
#include "platform/shared_state.h"

#include "platform/platform.h"

RESIDENT uint16_t keyboard_busy = 0;
RESIDENT uint16_t in_review_mode = 0;
RESIDENT uint8_t review_loop_depth = 0;
RESIDENT uint16_t pending_review_key = 0;
RESIDENT uint8_t saved_application_cursor[2] = {1, 1};

RESIDENT uint16_t last_key_read = 0;
RESIDENT uint8_t bar_reread_request = 0;

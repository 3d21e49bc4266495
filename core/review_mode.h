// Review mode: entry from the tick or the DOS idle call, and its command loop.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

extern uint16_t leave_request;
extern uint8_t review_loop_depth;
extern uint16_t pending_review_key;
extern uint8_t saved_application_cursor[2];  // column, row, from 1
extern uint16_t own_psp;
extern uint16_t psp_location_count;
extern uint16_t psp_locations[2];
extern uint16_t saved_psp;
extern FarPtr own_dta;
extern uint16_t review_stack_offset;

uint16_t review_mode_key(uint16_t);
uint16_t help_key(uint16_t);
uint16_t no_command(uint16_t);
void enter_review_mode();
void review_loop();
void find_psp_locations();

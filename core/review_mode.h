// Review mode: entry from the tick or the DOS idle call, and its command loop.
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "platform/shared_state.h"  // review_loop_depth and the loop's other shared state

// Review mode asked for: the tick or the DOS idle call enters it when DOS
// allows.
extern uint16_t review_request;
// Set by the wait command (or a quit that cannot unhook): neither review
// mode nor the background task starts until a restart.
extern uint16_t suspended;
extern uint16_t leave_request;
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

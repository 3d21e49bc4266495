// The choice of a colour and the search for it.
#pragma once

#include <stdint.h>

// The colour the search looks for, kept between searches.
extern uint8_t search_foreground;
extern uint8_t search_background;  // bits 4 to 7 of the attribute, blink included
extern uint8_t any_foreground;
extern uint8_t any_background;

uint16_t choose_colour(uint16_t = 0);
uint16_t find_colour(uint16_t = 0);

// The review cursor one cell on through the current window (rows wrap).
// False when the cursor has reached the window's last cell or cannot move.
bool next_window_cell();

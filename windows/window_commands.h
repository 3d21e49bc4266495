// Defining, entering and selecting windows; switching banks.
#pragma once

#include <stdint.h>

// Set while define_line_window runs: a second entry returns at once.
extern uint8_t line_window_busy;

// Review keys.
uint16_t enter_window(uint16_t = 0);
uint16_t define_window(uint16_t = 0);

// Hot keys: each takes the key's scan code and returns 1.
uint16_t select_window(uint16_t scan_code);
uint16_t define_line_window(uint16_t scan_code);
uint16_t next_bank(uint16_t = 0);
uint16_t previous_bank(uint16_t = 0);

// Spoken reports of the windows and of the configuration.
#pragma once

#include <stdint.h>

enum : uint8_t { inquiry_slot_range = 0xFF };

// The windows the last window inquiry chose, offered again when the next one
// is answered with another key: banks first_bank..last_bank (from 0), and in
// each either the one window inquiry_window (a table number) or, when that
// is inquiry_slot_range, the slots first_slot..last_slot (1 to 10).
extern uint8_t inquiry_first_bank;
extern uint8_t inquiry_last_bank;
extern uint8_t inquiry_first_slot;
extern uint8_t inquiry_last_slot;
extern uint8_t inquiry_window;

uint16_t inquire(uint16_t = 0);

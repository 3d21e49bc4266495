// The video, keyboard-service and disk hooks.
#pragma once

#include <stdint.h>

extern uint8_t screen_hook_busy;
extern uint16_t last_key_read;

// The keyboard service installed before ours, bypassing engine and echo.
// Returns AX; zero_flag tells whether the zero flag came back set.
uint16_t raw_key_service(uint16_t ax, bool* zero_flag);

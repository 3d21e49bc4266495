// The keyboard interrupt and hot-key dispatch.
#pragma once

#include <stdint.h>

#include "core/key_tables.h"
#include "platform/shared_state.h"  // keyboard_busy

extern uint16_t last_shift_state;

// Notes which scan codes the hot-key table holds; run before the keyboard
// hook is installed, so that the hook passes every other byte on at once.
void prepare_hot_keys();

uint16_t dispatch_hot_key(const HotKeyEntry* table, uint16_t scan_code, uint16_t shift_state);

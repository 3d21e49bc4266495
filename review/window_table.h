// The window table, the current window and the current bank.
#pragma once

#include <stdint.h>

struct ScreenWindow {
    uint8_t top, bottom, left, right;
    uint8_t saved_row, saved_column;
    uint8_t monitored;
    uint8_t related;
    uint8_t bar_row, bar_column;
    uint16_t size;
} __attribute__((packed));

static_assert(sizeof(ScreenWindow) == 12, "ScreenWindow is stored byte for byte");

enum : uint16_t { window_count = 51, bank_count = 5, windows_per_bank = 10 };

extern ScreenWindow window_table[window_count];
extern uint16_t current_window;
extern uint16_t current_bank;
// Whether the monitored windows are watched at all; each window's
// `monitored` says which are.
extern uint8_t monitoring_enabled;

// The current window's record; a current_window out of range reads window 0.
const ScreenWindow& current_window_record();

// Background work on every tick: lock keys, the end of echoed phrases,
// colour-bar tracking and monitored windows; window reading and its timing.
#pragma once

#include <stdint.h>

#include "platform/shared_state.h"  // bar_reread_request, last_key_read
#include "review/window_table.h"   // monitoring_enabled

enum : uint16_t { snapshot_size = 33, snapshot_slots = 10 };

enum BarDirection : uint8_t { bar_forward, bar_backward, bar_up, bar_down };

extern uint8_t tracking_enabled;
extern uint8_t monitor_period;   // ticks, two a tenth of a second
extern uint8_t tracking_period;  // ticks
extern uint16_t echo_timeout;    // ticks
extern uint8_t bar_relative_reading;

// One buffer for each slot of a bank (index slot - 1), shared by the banks.
extern uint8_t WindowSnapshot[snapshot_slots][snapshot_size];
// BIOS tick count at the last echoed screen character; 0: no phrase pending.
extern uint32_t last_echo_time;
extern uint16_t last_tracked_window;
// The shift-state byte seen at the previous tick.
extern uint8_t previous_shift_byte;
// Ticks into the current tracking and monitor periods, and into the held
// Caps Lock warning. A tick entry may count a quiet tick itself from these
// and the variables background_tick reads, as background_tick would.
extern uint8_t monitor_counter;
extern uint8_t monitor_next_slot;  // the next slot of a check round in progress, 0 for none
extern uint8_t tracking_counter;
extern uint8_t shift_warning_counter;

void background_tick();
bool window_changed(uint16_t window);
// Copies the window's cells into the snapshot of its slot.
void take_snapshot(uint16_t window);
void read_window(uint16_t window);
void track_colour_bars();
uint16_t find_colour_bar(uint16_t window, BarDirection direction);

uint16_t toggle_monitoring(uint16_t);
uint16_t toggle_tracking(uint16_t);
// The mode the user chose, given the one in force: tracking sets 2 while it
// is on.
uint16_t chosen_reader_mode(uint16_t mode);
uint16_t toggle_bar_relative(uint16_t);
uint16_t read_window_key(uint16_t scan_code);

uint16_t set_monitor_time(uint16_t);
uint16_t set_tracking_time(uint16_t);
uint16_t set_echo_timeout(uint16_t);

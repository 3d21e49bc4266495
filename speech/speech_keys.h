// Hot-key and review-key handlers that change how the system speaks.
#pragma once

#include <stdint.h>

// Held while the reader is off (reader mode 0); the tick honours it as it
// honours tick_busy.
extern uint16_t reader_lock;
// The reading engine's stop, which the restart key uses. Null until the
// engine starts its first reading: before that there is none to stop.
extern void (*stop_running_reading)();

uint16_t toggle_phonetic(uint16_t);
uint16_t toggle_letter_by_letter(uint16_t);
uint16_t toggle_punctuation(uint16_t);
uint16_t toggle_space_names(uint16_t);
uint16_t toggle_caps_marking(uint16_t);
uint16_t toggle_key_echo(uint16_t);
uint16_t toggle_screen_write_echo(uint16_t);
uint16_t toggle_high_characters(uint16_t);
uint16_t toggle_attribute_changes(uint16_t);
uint16_t toggle_click_on_stop(uint16_t);
uint16_t toggle_shift_silences(uint16_t);
uint16_t toggle_index_pacing(uint16_t);
uint16_t toggle_flow_control(uint16_t);

uint16_t ctrl_plus_key(uint16_t);
uint16_t ctrl_minus_key(uint16_t);
uint16_t ctrl_shift_plus_key(uint16_t);
uint16_t ctrl_shift_minus_key(uint16_t);
uint16_t alt_shift_plus_key(uint16_t);
uint16_t alt_shift_minus_key(uint16_t);

uint16_t faster(uint16_t);
uint16_t slower(uint16_t);
uint16_t next_preset_rate(uint16_t);
uint16_t restart_synthesizer(uint16_t);
uint16_t reader_mode_up(uint16_t);
uint16_t reader_mode_down(uint16_t);

void set_rate(uint16_t rate);

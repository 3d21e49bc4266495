// The speech options and flags the whole system shares.
#pragma once

#include <stdint.h>

extern uint16_t cell_speech_muted;
extern uint16_t abort_text;
extern uint16_t translate_chars;
extern uint16_t punctuation_names;
extern uint16_t name_spaces;
extern uint16_t phonetic_mode;
extern uint8_t letter_by_letter;
extern uint16_t caps_marking;
extern uint16_t caps_voice_on;
extern uint16_t click_on_stop;
extern uint16_t shift_silences;
extern uint16_t key_echo;
extern uint16_t screen_write_echo;
extern uint8_t speak_high_characters;
extern uint8_t announce_attribute_changes;
extern uint8_t index_pacing;
extern uint8_t pacing_active;
// The reading engine's: a stop asked of a running reading, and a count the
// keys that leave the cursor where it was run down (at 0 the step is stuck).
// The port driver's pacing heeds both.
extern uint16_t engine_stop_request;
extern uint16_t engine_stall_count;
extern uint16_t speech_rate;
// No rate a definition can hold: the next rate set always goes out.
enum : uint16_t { rate_unknown = 0xFFFF };
extern uint16_t reader_mode;

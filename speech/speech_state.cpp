/*
 * Gives the starting values of the options and flags through which the key handlers, speech
 * routines, port driver and reading engine influence one another.
 */
#include "speech/speech_state.h"

#include "platform/platform.h"

RESIDENT uint16_t cell_speech_muted = 0;
RESIDENT uint16_t abort_text = 0;
RESIDENT uint16_t translate_chars = 1;
RESIDENT uint16_t punctuation_names = 0;
RESIDENT uint16_t name_spaces = 0;
RESIDENT uint16_t phonetic_mode = 0;
RESIDENT uint8_t letter_by_letter = 0;
RESIDENT uint16_t caps_marking = 0;
RESIDENT uint16_t caps_voice_on = 0;
RESIDENT uint16_t click_on_stop = 1;
RESIDENT uint16_t shift_silences = 0;
RESIDENT uint16_t key_echo = 0;
RESIDENT uint16_t screen_write_echo = 1;
RESIDENT uint8_t speak_high_characters = 0;
RESIDENT uint8_t announce_attribute_changes = 0;
RESIDENT uint8_t index_pacing = 0;
RESIDENT uint8_t pacing_active = 0;
RESIDENT uint16_t engine_stop_request = 0;
RESIDENT uint16_t engine_stall_count = 10;
RESIDENT uint16_t speech_rate = 3;
// Agrees with reader_lock starting at 0: only mode 0 holds that lock.
RESIDENT uint16_t reader_mode = 2;

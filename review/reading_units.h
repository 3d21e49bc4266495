// Reading by character, word, sentence and line: the direct engine and the
// reading hot keys.
#pragma once

#include <stdint.h>

#include "review/reading_scripts.h"

extern uint16_t direct_reading;

uint16_t run_script_direct(ReadingScript script);

// Hot keys: 1 uses the key up, 0 lets it reach the application.
uint16_t echo_right_key(uint16_t);
uint16_t echo_left_key(uint16_t);
uint16_t echo_here_key(uint16_t);
uint16_t echo_backspace_key(uint16_t);
uint16_t next_word_key(uint16_t);
uint16_t previous_word_key(uint16_t);
uint16_t next_sentence_key(uint16_t);
uint16_t previous_sentence_key(uint16_t);
uint16_t to_next_sentence_key(uint16_t);
uint16_t to_previous_sentence_key(uint16_t);
uint16_t line_down_word_key(uint16_t);
uint16_t line_down_read_key(uint16_t);
uint16_t line_up_word_key(uint16_t);
uint16_t line_up_read_key(uint16_t);
uint16_t shift_keypad5_key(uint16_t);
uint16_t current_word_key(uint16_t);
uint16_t current_sentence_key(uint16_t);
uint16_t current_sentence_return_key(uint16_t);
uint16_t read_to_end_key(uint16_t);
uint16_t toggle_direct_reading(uint16_t);

// Reading by character, word, sentence and line: the character classes, the
// reading scripts, the direct engine and the reading hot keys.
#pragma once

#include <stdint.h>

#include "speech/port_driver.h"  // separator_chars

// A class is a NUL-terminated text; the empty class has no characters.
extern const char alphanumeric_chars[];
extern const char sentence_end_chars[];
extern const char printable_chars[];
extern const char never_chars[];
extern const char blank_or_quote[];
extern const char empty_class[];

typedef uint16_t (*StepAction)(uint16_t);

// Press key until the character under the cursor belongs to char_class.
// A null class marks the end of a script.
struct ReadingStep {
    const char* char_class;
    uint16_t key;
    uint16_t quiet;
    StepAction action;  // keystroke engine only; may be null
};

// A script lists shared steps and ends with the end marker.
typedef const ReadingStep* const* ReadingScript;

// Steps the keystroke engine's own scripts share.
extern const ReadingStep step_end;
extern const ReadingStep aln_r_q;
extern const ReadingStep aln_l_q;
extern const ReadingStep any_l_q_return;

extern const ReadingStep* const next_word[];
extern const ReadingStep* const previous_word[];
extern const ReadingStep* const current_word_return[];
extern const ReadingStep* const current_word_direct[];
extern const ReadingStep* const next_sentence[];
extern const ReadingStep* const next_sentence_direct[];
extern const ReadingStep* const previous_sentence[];
extern const ReadingStep* const to_next_sentence[];
extern const ReadingStep* const to_previous_sentence[];
extern const ReadingStep* const current_sentence_return[];
extern const ReadingStep* const current_sentence_on[];
extern const ReadingStep* const current_sentence_direct[];
extern const ReadingStep* const read_to_end[];
extern const ReadingStep* const line_down_read[];
extern const ReadingStep* const line_up_read[];
extern const ReadingStep* const line_down_word[];
extern const ReadingStep* const line_up_word[];
extern const ReadingStep* const echo_right[];
extern const ReadingStep* const echo_left[];
extern const ReadingStep* const echo_here[];
extern const ReadingStep* const echo_backspace[];

extern uint16_t direct_reading;

// Code 0 belongs to every class.
bool in_class(const char* char_class, uint8_t c);
uint16_t at_sentence_end();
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

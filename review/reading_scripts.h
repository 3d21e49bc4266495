// The reading scripts: character classes, the steps that move the cursor
// until a class is met, and the scripts made of them, which both reading
// engines run.
#pragma once

#include <stdint.h>

#include "platform/near_code.h"
#include "speech/port_driver.h"  // separator_chars

// A class is a NUL-terminated text; the empty class has no characters.
extern const char sentence_end_chars[];
extern const char printable_chars[];
extern const char never_chars[];
extern const char blank_or_quote[];
extern const char empty_class[];

// The cursor keys a step presses, as key words.
enum StepKey : uint16_t {
    step_right = 0x4D00,
    step_left = 0x4B00,
    step_down = 0x5000,
    step_up = 0x4800,
    step_backspace = 0x0E08,
};

typedef uint16_t (*StepAction)(uint16_t);

// Press key until the character under the cursor belongs to char_class.
// A null class marks the end of a script.
struct ReadingStepRow {
    const char* char_class;
    uint16_t key;
    uint16_t quiet;
    StepAction action;  // keystroke engine only; may be null
};

#if NEAR_CODE_TABLES
// As stored, with 16-bit addresses that read as the pointers.
struct ReadingStep {
    Near<const char*> char_class;
    uint16_t key;
    uint16_t quiet;
    Near<StepAction> action;
};
static_assert(sizeof(ReadingStep) == 8, "reading step layout");
#else
typedef ReadingStepRow ReadingStep;
#endif

// The steps are one table; a script lists the numbers of its steps, one
// byte each where a pointer would take four, and ends with step_end.
enum ReadingStepNumber : uint8_t {
    step_end, sep_r_q, sep_r_s, sep_l_q, aln_r_q, aln_l_q, end_r_q, end_r_s, end_l_q, prt_r_q,
    nev_r_s, any_r_q, any_l_q, any_l_q_return, any_d_q_read, any_u_q_read, any_d_q_record,
    any_u_q_record, any_r_s, any_l_s, any_bs_q, any_r_q_here, any_l_s_backspace, sep_l_q_mark,
    reading_step_count,
};
extern const ReadingStep reading_steps[];

class ReadingScript {
  public:
    constexpr ReadingScript(const uint8_t* steps = nullptr) : steps_(steps) {}
    const ReadingStep* operator[](uint16_t i) const { return &reading_steps[steps_[i]]; }
    explicit operator bool() const { return steps_ != nullptr; }
    bool operator==(ReadingScript other) const { return steps_ == other.steps_; }
    bool operator!=(ReadingScript other) const { return steps_ != other.steps_; }

  private:
    const uint8_t* steps_;
};

extern const uint8_t next_word[];
extern const uint8_t previous_word[];
extern const uint8_t current_word_return[];
extern const uint8_t current_word_direct[];
extern const uint8_t next_sentence[];
extern const uint8_t next_sentence_direct[];
extern const uint8_t previous_sentence[];
extern const uint8_t to_next_sentence[];
extern const uint8_t to_previous_sentence[];
extern const uint8_t current_sentence_return[];
extern const uint8_t current_sentence_on[];
extern const uint8_t current_sentence_direct[];
extern const uint8_t read_to_end[];
extern const uint8_t line_down_read[];
extern const uint8_t line_up_read[];
extern const uint8_t line_down_word[];
extern const uint8_t line_up_word[];
extern const uint8_t echo_right[];
extern const uint8_t echo_left[];
extern const uint8_t echo_here[];
extern const uint8_t echo_backspace[];

// Code 0 belongs to every class.
bool in_class(const char* char_class, uint8_t c);
uint16_t at_sentence_end();

// The actions a step may name, which the keystroke engine runs
// (review/reading_engine.cpp).
uint16_t record_start(uint16_t);
uint16_t return_to_start(uint16_t);
uint16_t read_line_after_move(uint16_t);
// The first steps of Backspace's and keypad 5's echo: each lets the key act
// as the plain key would where the cursor cannot move.
uint16_t backspace_unless_stuck(uint16_t);
uint16_t here_unless_stuck(uint16_t);
uint16_t back_up_one_mark(uint16_t);

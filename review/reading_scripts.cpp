/*
 * Describes reading motions as data: character classes, a table of steps that each press one key
 * until a class is met, and byte lists that name steps by number. ReadingScript turns a byte into
 * a row of reading_steps, so the rows must keep the order of the header's enum. A step with quiet
 * at 0 speaks, so a script can search silently and then read aloud.
 */
#include "review/reading_scripts.h"

#include "review/review_cursor.h"
#include "review/window_table.h"

// run_script_direct recognises this class by its address, not its text, to add the at_sentence_end
// test; a copy with the same marks would miss it.
const char sentence_end_chars[] = "?!.";
// The letters and digits, the alphanumeric class, are the end of this one.
constexpr char printable_chars[] =
    "!@#$%^&*()_+|\\;'\":,.`~/?><[]{}"
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char never_chars[] = "\xFF";
const char blank_or_quote[] = " \"";
const char empty_class[] = "";

namespace {

enum : uint16_t { R = step_right, L = step_left, D = step_down, U = step_up, BS = step_backspace };
constexpr const char* SEP = separator_chars;
constexpr unsigned alphanumerics = 26 + 26 + 10;
// Skips the 30 punctuation marks: the array is 93 bytes with its NUL, and 93 - 1 - 62 = 30, the
// index of 'a'.
constexpr const char* ALN = printable_chars + sizeof printable_chars - 1 - alphanumerics;
static_assert(ALN[0] == 'a' && ALN[alphanumerics - 1] == '9', "the alphanumeric class ends the printable one");
constexpr const char* END = sentence_end_chars;
constexpr const char* ANY = empty_class;

}  // namespace

// Steps shared by the scripts below and by the engine's own, in the order
// of their numbers.
NEAR_TABLE_ROWS(ReadingStepRow, reading_steps) = {
    {nullptr, 0, 0, nullptr},              // step_end
    {SEP, R, 1, nullptr},                  // sep_r_q
    {SEP, R, 0, nullptr},                  // sep_r_s
    {SEP, L, 1, nullptr},                  // sep_l_q
    {ALN, R, 1, nullptr},                  // aln_r_q
    {ALN, L, 1, nullptr},                  // aln_l_q
    {END, R, 1, nullptr},                  // end_r_q
    {END, R, 0, nullptr},                  // end_r_s
    {END, L, 1, nullptr},                  // end_l_q
    {printable_chars, R, 1, nullptr},      // prt_r_q
    {never_chars, R, 0, nullptr},          // nev_r_s
    {ANY, R, 1, nullptr},                  // any_r_q
    {ANY, L, 1, nullptr},                  // any_l_q
    {ANY, L, 1, return_to_start},          // any_l_q_return
    {ANY, D, 1, read_line_after_move},     // any_d_q_read
    {ANY, U, 1, read_line_after_move},     // any_u_q_read
    {ANY, D, 1, record_start},             // any_d_q_record
    {ANY, U, 1, record_start},             // any_u_q_record
    {ANY, R, 0, nullptr},                  // any_r_s
    {ANY, L, 0, nullptr},                  // any_l_s
    {ANY, BS, 1, nullptr},                 // any_bs_q
    {ANY, R, 1, here_unless_stuck},        // any_r_q_here
    {ANY, L, 0, backspace_unless_stuck},   // any_l_s_backspace
    {SEP, L, 1, back_up_one_mark},         // sep_l_q_mark
};
// This checks the number of rows, not their order: two swapped rows would still compile, and
// scripts would take the wrong steps.
static_assert(sizeof NEAR_ROWS(reading_steps) / sizeof NEAR_ROWS(reading_steps)[0] == reading_step_count,
              "a row for each step number");
#if NEAR_CODE_TABLES
template <unsigned I>
__attribute__((always_inline)) inline void reading_steps_row() {
    asm volatile(NEAR_ROW_BEGIN(reading_steps) ".word %c1,%c2,%c3\n\t" NEAR_ROW_CODE("%c4") NEAR_ROW_END
                 ::"i"(I + 1), "i"(reading_steps_rows[I].char_class), "i"(reading_steps_rows[I].key),
                   "i"(reading_steps_rows[I].quiet), "i"(reading_steps_rows[I].action));
}
NEAR_TABLE_EMIT(reading_steps, reading_steps_row)
#endif

const uint8_t next_word[] = {sep_r_q, aln_r_q, sep_l_q, sep_r_s, sep_l_q, aln_r_q, step_end};
// Goes left past the current word and the previous one to the separator before it, speaks
// rightward with sep_r_s, then returns to the word's first letter or digit.
const uint8_t previous_word[] = {sep_l_q, aln_l_q, sep_l_q, sep_r_s, sep_l_q, aln_r_q, step_end};
const uint8_t current_word_return[] = {sep_l_q, aln_r_q, sep_l_q, sep_r_s, any_r_q, any_l_q_return, step_end};
// Needs no return steps: run_script_direct puts the hardware cursor back itself and does not call
// step actions.
const uint8_t current_word_direct[] = {sep_l_q, aln_r_q, sep_l_q, sep_r_s, step_end};
// any_l_q backs off one cell from the first letter because a cell is spoken after the move onto
// it; otherwise reading would begin at the second.
const uint8_t next_sentence[] = {end_r_q, aln_r_q, any_l_q, end_r_s, aln_l_q, end_l_q, aln_r_q, step_end};
const uint8_t next_sentence_direct[] = {end_r_q, aln_r_q, any_l_q, end_r_s, step_end};
const uint8_t previous_sentence[] = {end_l_q, aln_l_q, end_l_q, aln_r_q, any_l_q, end_r_s, aln_l_q, end_l_q, aln_r_q, step_end};
const uint8_t to_next_sentence[] = {end_r_q, aln_r_q, step_end};
const uint8_t to_previous_sentence[] = {end_l_q, aln_l_q, end_l_q, aln_r_q, step_end};
const uint8_t current_sentence_return[] = {end_l_q, aln_r_q, sep_l_q, end_r_s, any_r_q, any_l_q_return, step_end};
const uint8_t current_sentence_on[] = {end_l_q, aln_r_q, sep_l_q, end_r_s, prt_r_q, step_end};
const uint8_t current_sentence_direct[] = {end_l_q, end_r_s, step_end};
const uint8_t read_to_end[] = {sep_l_q, nev_r_s, step_end};
// The scripts from here on open with an any_ step, which run_script_direct would pass over without
// pressing its key; their hot keys feed them instead.
const uint8_t line_down_read[] = {any_d_q_read, step_end};
const uint8_t line_up_read[] = {any_u_q_read, step_end};
const uint8_t line_down_word[] = {any_d_q_record, sep_l_q, sep_r_s, any_r_q, any_l_q_return, step_end};
const uint8_t line_up_word[] = {any_u_q_record, sep_l_q, sep_r_s, any_r_q, any_l_q_return, step_end};
const uint8_t echo_right[] = {any_r_s, step_end};
const uint8_t echo_left[] = {any_l_s, step_end};
const uint8_t echo_here[] = {any_r_q_here, any_l_s, step_end};
const uint8_t echo_backspace[] = {any_l_s_backspace, any_r_q, any_bs_q, step_end};

bool in_class(const char* char_class, uint8_t c) {
    if (c == 0) return true;
    for (; *char_class; char_class++)
        if ((uint8_t)*char_class == c) return true;
    return false;
}

// A mark counts only when the next two cells are blanks or quotes: "end.  Go" gives 1, "3.14" and
// "end. Go" give 0. cursor_right wraps at the window's right edge, so a mark closing a row is
// judged by the next row's start.
uint16_t at_sentence_end() {
    ReviewCursor saved = review_cursor;
    if (in_class(sentence_end_chars, read_cell_char())) {
        uint16_t result = 0;
        cursor_right();
        if (in_class(blank_or_quote, read_cell_char())) {
            cursor_right();
            result = in_class(blank_or_quote, read_cell_char());
        }
        // cursor_right moved the hardware cursor too, so both are put back.
        review_cursor = saved;
        place_hardware_cursor();
        return result;
    }
    const ScreenWindow& w = current_window_record();
    return review_cursor.column == w.left && review_cursor.row == w.top;
}

#include "review/reading_units.h"

#include "platform/bios_calls.h"
#include "platform/platform.h"
#include "platform/shared_state.h"
#include "review/reading_engine.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/speech.h"
#include "speech/speech_state.h"

RESIDENT uint16_t direct_reading = 0;
static RESIDENT uint8_t direct_busy = 0;

const char sentence_end_chars[] = "?!.";
// The letters and digits, the alphanumeric class, are the end of this one.
constexpr char printable_chars[] =
    "!@#$%^&*()_+|\\;'\":,.`~/?><[]{}"
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const char never_chars[] = "\xFF";
const char blank_or_quote[] = " \"";
const char empty_class[] = "";

namespace {

enum : uint16_t { R = 0x4D00, L = 0x4B00, D = 0x5000, U = 0x4800, BS = 0x0E08 };
constexpr const char* SEP = separator_chars;
constexpr unsigned alphanumerics = 26 + 26 + 10;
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
const uint8_t previous_word[] = {sep_l_q, aln_l_q, sep_l_q, sep_r_s, sep_l_q, aln_r_q, step_end};
const uint8_t current_word_return[] = {sep_l_q, aln_r_q, sep_l_q, sep_r_s, any_r_q, any_l_q_return, step_end};
const uint8_t current_word_direct[] = {sep_l_q, aln_r_q, sep_l_q, sep_r_s, step_end};
const uint8_t next_sentence[] = {end_r_q, aln_r_q, any_l_q, end_r_s, aln_l_q, end_l_q, aln_r_q, step_end};
const uint8_t next_sentence_direct[] = {end_r_q, aln_r_q, any_l_q, end_r_s, step_end};
const uint8_t previous_sentence[] = {end_l_q, aln_l_q, end_l_q, aln_r_q, any_l_q, end_r_s, aln_l_q, end_l_q, aln_r_q, step_end};
const uint8_t to_next_sentence[] = {end_r_q, aln_r_q, step_end};
const uint8_t to_previous_sentence[] = {end_l_q, aln_l_q, end_l_q, aln_r_q, step_end};
const uint8_t current_sentence_return[] = {end_l_q, aln_r_q, sep_l_q, end_r_s, any_r_q, any_l_q_return, step_end};
const uint8_t current_sentence_on[] = {end_l_q, aln_r_q, sep_l_q, end_r_s, prt_r_q, step_end};
const uint8_t current_sentence_direct[] = {end_l_q, end_r_s, step_end};
const uint8_t read_to_end[] = {sep_l_q, nev_r_s, step_end};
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

uint16_t at_sentence_end() {
    ReviewCursor saved = review_cursor;
    if (in_class(sentence_end_chars, read_cell_char())) {
        uint16_t result = 0;
        cursor_right();
        if (in_class(blank_or_quote, read_cell_char())) {
            cursor_right();
            result = in_class(blank_or_quote, read_cell_char());
        }
        review_cursor = saved;
        place_hardware_cursor();
        return result;
    }
    const ScreenWindow& w = current_window_record();
    return review_cursor.column == w.left && review_cursor.row == w.top;
}

static bool step_met(const ReadingStep* step, uint8_t c) {
    return step->char_class[0] == 0 || in_class(step->char_class, c);
}

static void move_by(uint16_t key) {
    switch (key) {
        case R: cursor_right(); break;
        case L: cursor_left(); break;
        case D: cursor_down(); break;
        case U: cursor_up(); break;
        default: break;
    }
}

static bool same_place(ReviewCursor a, ReviewCursor b) { return a.column == b.column && a.row == b.row; }

uint16_t run_script_direct(ReadingScript script) {
    if (direct_busy) return 0;
    direct_busy = 1;
    const ScreenWindow w = current_window_record();
    uint16_t index = 0;
    engine_stall_count = 10;
    capture_application_cursor();
    ReviewCursor start = review_cursor, last = review_cursor;
    // Cancelled without its end actions: this walk owns the cursor now.
    engine_running = nullptr;
    current_script = nullptr;
    uint16_t key;
    do {
        const ReadingStep* step = script[index];
        uint8_t c = read_cell_char();
        cell_speech_muted = step->quiet;
        bool none_waiting = true;
        raw_key_service(0x0100, &none_waiting);
        if (!none_waiting) {
            raw_key_service(0x0000, nullptr);
            stop_speech(0);
            break;
        }
        if (step_met(step, c)) {
            if (step->char_class != sentence_end_chars || at_sentence_end()) step = script[++index];
            if (step->key == 0) break;
        }
        if (same_place(review_cursor, last)) {
            if (engine_stall_count == 0) {
                step = script[++index];
                if (!step->char_class) break;
                engine_stall_count = 10;
            } else {
                engine_stall_count--;
            }
        } else {
            engine_stall_count = 10;
            speak_cell();
        }
        key = step->key;
        // Reading starts by moving off the window's first cell, which
        // would otherwise never be spoken.
        if (review_cursor.column == w.left && review_cursor.row == w.top && key == R && index != 0 &&
            step->quiet == 0) {
            cell_speech_muted = 0;
            speak_cell();
        }
        last = review_cursor;
        move_by(key);
    } while (key != 0);
    cell_speech_muted = 0;
    end_phrase();
    if (caps_voice_on) caps_off();
    ReviewCursor walked = review_cursor;
    review_cursor = start;
    place_hardware_cursor();
    review_cursor = walked;
    direct_busy = 0;
    return 0;
}

// Hot keys.

namespace {

bool feed(ReadingScript script) {
    if (!start_key_feeding()) return false;
    current_script = script;
    return true;
}

// Reading from the hardware cursor, to which return_to_start comes back.
bool feed_returning(ReadingScript script) {
    if (!feed(script)) return false;
    capture_application_cursor();
    return_point = review_cursor;
    return true;
}

bool num_lock_on() { return (bios_shift_state() & shift_num_lock) != 0; }

// A refused echo key is withheld only while it would disturb a reading.
uint16_t echo_key_result(bool started) { return started || engine_running ? 1 : 0; }

}  // namespace

uint16_t echo_right_key(uint16_t) {
    if (num_lock_on()) return 0;
    return echo_key_result(feed(echo_right));
}

uint16_t echo_left_key(uint16_t) {
    if (num_lock_on()) return 0;
    return echo_key_result(feed(echo_left));
}

uint16_t echo_here_key(uint16_t) {
    if (num_lock_on()) return 0;
    if (reader_mode == 2)
        bar_reread_request = 1;
    else
        feed(echo_here);
    return 1;
}

uint16_t echo_backspace_key(uint16_t) {
    bool started = start_key_feeding() != 0;
    if (started) {
        stop_speech(0);
        current_script = echo_backspace;
    }
    return echo_key_result(started);
}

uint16_t shift_keypad5_key(uint16_t) {
    if (reader_mode != 2) return 0;
    bar_reread_request = 1;
    return 1;
}

uint16_t next_word_key(uint16_t) {
    if (direct_reading) return run_script_direct(next_word);
    return feed(next_word) ? 1 : 0;
}

uint16_t previous_word_key(uint16_t) {
    if (direct_reading) return run_script_direct(previous_word);
    return feed(previous_word) ? 1 : 0;
}

uint16_t current_word_key(uint16_t) {
    if (direct_reading)
        run_script_direct(current_word_direct);
    else
        feed_returning(current_word_return);
    return 1;
}

namespace {

// Sentence readings: direct or fed, then paced when they started.
uint16_t paced(ReadingScript direct, ReadingScript fed, bool returning) {
    if (direct_reading) {
        run_script_direct(direct);
        start_pacing();
    } else if (returning ? feed_returning(fed) : feed(fed)) {
        start_pacing();
    }
    return 1;
}

uint16_t fed_only(ReadingScript script) {
    feed(script);
    return 1;
}

}  // namespace

uint16_t next_sentence_key(uint16_t) { return paced(next_sentence_direct, next_sentence, false); }
uint16_t previous_sentence_key(uint16_t) { return paced(previous_sentence, previous_sentence, false); }
uint16_t current_sentence_key(uint16_t) { return paced(current_sentence_direct, current_sentence_on, true); }
uint16_t current_sentence_return_key(uint16_t) {
    return paced(current_sentence_direct, current_sentence_return, true);
}

uint16_t read_to_end_key(uint16_t) {
    if (feed(read_to_end)) start_pacing();
    return 1;
}

uint16_t to_next_sentence_key(uint16_t) { return fed_only(to_next_sentence); }
uint16_t to_previous_sentence_key(uint16_t) { return fed_only(to_previous_sentence); }
uint16_t line_down_read_key(uint16_t) { return fed_only(line_down_read); }
uint16_t line_up_read_key(uint16_t) { return fed_only(line_up_read); }
uint16_t line_down_word_key(uint16_t) { return fed_only(line_down_word); }
uint16_t line_up_word_key(uint16_t) { return fed_only(line_up_word); }

uint16_t toggle_direct_reading(uint16_t) {
    direct_reading = (uint16_t)(1 - direct_reading);
    tones(direct_reading ? 1 : 2);
    return 1;
}

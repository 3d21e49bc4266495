/*
 * Runs reading scripts on behalf of the hot keys, in one of two ways. run_script_direct walks the
 * review cursor and speaks within the call, while feed hands the script to the keystroke engine
 * through current_script once start_key_feeding agrees. direct_reading chooses between them for
 * the word and sentence readings; the echo, line, read-to-end and silent sentence moves are fed
 * whatever its value. A handler's result decides whether the application also gets the key.
 */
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

static bool step_met(const ReadingStep* step, uint8_t c) {
    return step->char_class[0] == 0 || in_class(step->char_class, c);
}

static void move_by(uint16_t key) {
    switch (key) {
        case step_right: cursor_right(); break;
        case step_left: cursor_left(); break;
        case step_down: cursor_down(); break;
        case step_up: cursor_up(); break;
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
    // Each pass tests the cell before moving, so a first step already met is skipped: next_word
    // begun on a separator starts with aln_r_q. Later steps press their key once before their
    // class is tested.
    do {
        const ReadingStep* step = script[index];
        uint8_t c = read_cell_char();
        // The mute comes from the step that moved here, before the script may advance, so the
        // separator that ends sep_r_s is still spoken.
        cell_speech_muted = step->quiet;
        bool none_waiting = true;
        // 0x0100 only asks the BIOS whether a key is waiting, and 0x0000 takes it, so the key that
        // interrupts a reading is not left for the application.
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
            // At a window edge the cursor stops moving: ten passes count 10 down to 0 and the
            // eleventh goes on to the next step, so a class that is not found cannot hold the
            // loop.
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
        if (review_cursor.column == w.left && review_cursor.row == w.top && key == step_right && index != 0 &&
            step->quiet == 0) {
            cell_speech_muted = 0;
            speak_cell();
        }
        last = review_cursor;
        move_by(key);
    } while (key != 0);
    // The breaks above all lead here; a return inside the loop would leave direct_busy set, and
    // later readings would be refused.
    cell_speech_muted = 0;
    end_phrase();
    if (caps_voice_on) caps_off();
    ReviewCursor walked = review_cursor;
    // place_hardware_cursor works from review_cursor, so the start is put there for the call; the
    // review cursor then keeps the place reached.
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
    // Captured only after feed succeeds, so a refused key leaves review_cursor and return_point as
    // they were.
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
        // Speech is cut off only once feeding has been granted.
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
    // run_script_direct returns 0, so here the key also goes on to the application;
    // current_word_key uses its key up.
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

// The key is used up even when feed refuses the script.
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
    // Flips between 0 and 1, so the value must be one of those two.
    direct_reading = (uint16_t)(1 - direct_reading);
    tones(direct_reading ? 1 : 2);
    return 1;
}

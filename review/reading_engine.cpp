#include "review/reading_engine.h"

#include "platform/bios_calls.h"
#include "platform/platform.h"
#include "platform/shared_state.h"
#include "review/line_reading.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/port_driver.h"
#include "speech/speech.h"
#include "speech/speech_keys.h"
#include "speech/speech_state.h"
#include "speech/synth_definition.h"

RESIDENT EngineStep engine_running = nullptr;
RESIDENT ReadingScript current_script = nullptr;
RESIDENT ReviewCursor return_point = {0, 0};

static RESIDENT uint16_t step_index = 0;
static RESIDENT uint8_t first_evaluation = 0;
static RESIDENT uint16_t key_consumed = 0;
static RESIDENT ReviewCursor last_evaluated = {0, 0};
static RESIDENT ReviewCursor poll_position = {0, 0};
static RESIDENT uint16_t poll_count = 30;
static RESIDENT uint16_t feed_busy = 0;
// Set by start_key_feeding until the script's first evaluation; a restart by
// a step's action is no fresh start.
static RESIDENT uint8_t fresh_start = 0;

const uint8_t back_up_marks[] = {aln_l_q, sep_l_q_mark, aln_r_q, step_end};
const uint8_t return_left[] = {any_l_q_return, step_end};

namespace {

const ReviewCursor nowhere = {0, 0};
enum : uint16_t { right_key = 0x4D00, left_key = 0x4B00 };

bool same_place(ReviewCursor a, ReviewCursor b) { return a.column == b.column && a.row == b.row; }

ReviewCursor hardware_cursor() {
    CursorPos at = video_get_cursor();
    return ReviewCursor{(uint8_t)(at.column + 1), (uint8_t)(at.row + 1)};
}

bool at_window_start() {
    const ScreenWindow& w = current_window_record();
    return review_cursor.column == w.left && review_cursor.row == w.top;
}

bool paced_on_accent_mini() { return is_accent_mini && index_pacing == 1; }

// The port driver's pause at sentence ends while a reading is paced.
bool pacing_pause_here() { return at_sentence_end() != 0; }

const ReadingStep* current_step() { return current_script ? current_script[step_index] : nullptr; }

void restart(ReadingScript script) {
    current_script = script;
    step_index = 0;
}

// One read request: the cell the program's cursor reached is judged against
// the step whose key it was given, and the key for the next request chosen.
uint16_t evaluate(const ReadingStep* step, uint16_t key) {
    capture_application_cursor();
    poll_position = review_cursor;
    cell_speech_muted = step->quiet;
    uint16_t speak = 1;
    bool spoken_here = false;
    if (engine_stall_count) engine_stall_count--;
    bool met = engine_stall_count == 0 || step->char_class[0] == 0 || in_class(step->char_class, read_cell_char());
    if (met) {
        ReadingScript script_before = current_script;
        uint16_t index_before = step_index;
        // Left that cannot go on stops at the start of the text (a field's
        // first cell, the window's top-left corner): from there a reading
        // starts on this cell, not on the one after it.
        bool at_start = at_window_start() || (engine_stall_count == 0 && step->key == left_key);
        if (step->action) speak = step->action(0);
        if (!first_evaluation && current_script) {
            const ReadingStep* now = current_step();
            if (now->char_class != sentence_end_chars || at_sentence_end() || engine_stall_count == 0) step_index++;
            // A quiet step right to a class the start's cell is in is met
            // already: its key would only move off the text's first letter.
            if (at_start)
                for (const ReadingStep* next; (next = current_script[step_index])->char_class && next->key == right_key &&
                                              next->quiet && next->char_class[0] != 0 &&
                                              in_class(next->char_class, read_cell_char());)
                    step_index++;
            key = current_step()->key;
        }
        // Met where it stands and still on the same step (a full stop that
        // ends no sentence, a return that cannot get back) is no progress: it
        // counts as a stall, or a cursor that cannot move would keep the
        // reading going for ever.
        if (fresh_start || current_script != script_before || step_index != index_before) engine_stall_count = 10;
        const ReadingStep* now = current_step();
        if (now && at_start && step_index != 0 && key == right_key && now->quiet == 0) {
            cell_speech_muted = 0;
            if (at_sentence_end()) end_phrase();
            speak_cell();
            spoken_here = true;
        }
    }
    if (!same_place(review_cursor, last_evaluated)) {
        engine_stall_count = 10;
        // Spoken once: the start's cell may have been said above.
        if (!spoken_here && is_accent_mini) {
            if (at_sentence_end()) end_phrase();
            if (speak) speak_cell();
        } else if (!spoken_here) {
            if (speak) speak_cell();
            if (at_sentence_end()) end_phrase();
        }
    }
    first_evaluation = 0;
    fresh_start = 0;
    last_evaluated = review_cursor;
    key_consumed = 1;
    return key;
}

// A reading stopped where the program's cursor stands.
void stopped() {
    engine_running = nullptr;
    current_script = nullptr;
    cell_speech_muted = 0;
    end_phrase();
    poll_position = nowhere;
}

uint16_t end_script() {
    engine_running = nullptr;
    current_script = nullptr;
    capture_application_cursor();
    poll_position = nowhere;
    return_point = nowhere;
    cell_speech_muted = 0;
    end_phrase();
    if (caps_voice_on) caps_off();
    if (paced_on_accent_mini()) {
        read_mark_count();
        pacing_active = 0;
        marks_heard = 0;
        marks_sent = 0;
    }
    feed_busy = 0;
    return 0;
}

}  // namespace

uint16_t start_key_feeding() {
    if (engine_running) return 0;
    if (reader_mode == 2 && review_loop_depth == 0) return 0;
    // Our own dialogs and readers take the keys as pressed.
    if (dialog_waiting) return 0;
    capture_application_cursor();
    last_evaluated = review_cursor;
    poll_position = nowhere;
    step_index = 0;
    first_evaluation = 1;
    fresh_start = 1;
    engine_stall_count = 10;
    engine_running = feed_key;
    stop_running_reading = stop_reading;
    return 1;
}

uint16_t cursor_settled() {
    ReviewCursor at = hardware_cursor();
    if (same_place(at, poll_position)) {
        if (--poll_count != 0) return 2;
        poll_count = 30;
        return 0;
    }
    poll_count = 30;
    poll_position = at;
    review_cursor = at;
    return 1;
}

uint16_t feed_key(uint16_t request) {
    // The enhanced read and check (10h, 11h) as the plain ones.
    uint8_t function = (uint8_t)((request >> 8) & ~0x10);
    if (feed_busy || (request >> 8) > 0x11 || function > 1) return 0;
    // Ended meanwhile by silence, between the caller's test and this call.
    if (!engine_running || !current_script) return 0;
    feed_busy = 1;
    bool none_waiting = true;
    if (!engine_stop_request) {
        raw_key_service(0x0100, &none_waiting);
        // The BIOS call returns with interrupts on; the step runs with them
        // off, as the hook called it, or a tick could start review mode (or
        // background work) in the middle of it.
        disable_interrupts();
    }
    if (engine_stop_request || !none_waiting) {
        if (engine_stop_request) {
            stop_speech(0);
            engine_stop_request = 0;
            if (paced_on_accent_mini() && pacing_active == 1) {
                // Back over what was sent but not yet spoken.
                marks_heard = (int16_t)(marks_heard + read_mark_count());
                marks_sent = (int16_t)(marks_sent - marks_heard);
                restart(back_up_marks);
            } else {
                current_script = nullptr;
            }
        } else {
            // Typed while a script runs: thrown away.
            raw_key_service(0x0000, nullptr);
            disable_interrupts();
        }
        if (!current_script) {
            stopped();
            feed_busy = 0;
            return 0;
        }
    }
    const ReadingStep* step = current_step();
    uint16_t key = step->key;
    uint16_t settled = cursor_settled();
    if (function == 1) {
        // The program has not moved its cursor since the last fed key.
        if (settled == 2 && key_consumed) key = 0;
    } else {
        key = evaluate(step, key);
    }
    step = current_step();
    if (!step || !step->char_class) return end_script();
    feed_busy = 0;
    return key;
}

uint16_t record_start(uint16_t) {
    return_point = hardware_cursor();
    return 0;
}

uint16_t return_to_start(uint16_t) {
    capture_application_cursor();
    // A cursor that cannot get back stalls the step; the reading then ends
    // where it stands.
    if (review_cursor.row < return_point.row || same_place(review_cursor, return_point) || engine_stall_count == 0) {
        current_script = nullptr;
        engine_running = nullptr;
        return_point = nowhere;
        return 0;
    }
    restart(return_left);
    first_evaluation = 1;
    engine_running = feed_key;
    return 1;
}

uint16_t backspace_unless_stuck(uint16_t) {
    // A Left that could not move (the start of a field) has no character to
    // speak, and the Right meant to undo it would move the cursor on, so
    // that Backspace deleted the character under it: the program gets the
    // Backspace alone, as typed.
    if (!first_evaluation && same_place(review_cursor, last_evaluated)) step_index++;
    return 1;
}

uint16_t here_unless_stuck(uint16_t) {
    // A Right that could not move (the end of a field) must not be undone by
    // a Left, which would leave the cursor one cell left: the cell here is
    // spoken and the reading ends.
    if (first_evaluation || !same_place(review_cursor, last_evaluated)) return 1;
    cell_speech_muted = 0;
    speak_cell();
    step_index++;
    return 1;
}

uint16_t read_line_after_move(uint16_t) {
    if (first_evaluation || current_line_reading()) return 0;
    read_current_line();
    return 1;
}

uint16_t back_up_one_mark(uint16_t) {
    int16_t before = marks_sent;
    marks_sent--;
    if (before > 0) {
        restart(back_up_marks);
        return 1;
    }
    marks_sent = 0;
    marks_heard = 0;
    pacing_active = 0;
    tones(3);
    return 0;
}

void start_pacing() {
    if (index_pacing != 1 || !is_accent_mini) return;
    pacing_wait_point = pacing_pause_here;
    pacing_active = 1;
    marks_sent = 0;
    marks_heard = 0;
    read_mark_count();
}

namespace {

// The engine is in the middle of a step, or owes a back-up over the text sent
// but not spoken (and was not asked for it already in vain).
bool engine_stops_itself() {
    return engine_running && (feed_busy || (paced_on_accent_mini() && pacing_active == 1 && !engine_stop_request));
}

}  // namespace

void stop_reading() {
    if (!engine_running) return;
    if (engine_stops_itself()) {
        // Taken up at its next step, speech stop included.
        engine_stop_request = 1;
        return;
    }
    // Nothing of the engine runs underneath (or a stop asked for before was
    // never taken up): the reading ends here, also when no program ever
    // reads its keys.
    engine_stop_request = 0;
    stopped();
}

uint16_t silence(uint16_t) {
    if (!engine_stops_itself()) stop_speech(0);
    stop_reading();
    abort_text = 1;
    // Forced, so the capital-letter voice is switched back whatever we think
    // was sent; capital sequences go out whole, so the abort does not cut it.
    caps_voice_on = 1;
    caps_off();
    return 1;
}

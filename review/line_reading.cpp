#include "review/line_reading.h"

#include "platform/bios_calls.h"
#include "platform/platform.h"
#include "review/positions.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "speech/speech.h"
#include "speech/speech_state.h"

static RESIDENT uint8_t line_reading_busy = 0;
static RESIDENT uint8_t current_line_busy = 0;

uint16_t read_line_from_cursor(uint16_t) {
    if (line_reading_busy) return 0;
    line_reading_busy = 1;
    uint8_t limit = current_window_record().right;
    place_hardware_cursor();
    // Tested after the step, so the starting cell is spoken even when it already lies at or beyond
    // the limit.
    do {
        speak_cell();
        cursor_right();
    } while (review_cursor.column < limit);
    cursor_right();
    end_phrase();
    line_reading_busy = 0;
    return 0;
}

uint16_t read_previous_line(uint16_t) {
    cursor_up();
    cursor_line_start();
    read_line_from_cursor();
    // The reading ended one row further down; this goes back to the row just read.
    cursor_up();
    return 0;
}

BROUGHT_IN(positions) uint16_t read_numbered_line(uint16_t) {
    jump_to_line();
    read_line_from_cursor();
    return 0;
}

bool current_line_reading() { return current_line_busy != 0; }

uint16_t read_current_line(uint16_t) {
    if (current_line_busy) return 1;
    current_line_busy = 1;
    CursorPos at = video_get_cursor();
    uint16_t muted = cell_speech_muted;
    // A quiet step of the reading engine can call this through read_line_after_move; its muting
    // would silence the whole row.
    cell_speech_muted = 0;
    review_cursor.column = 1;
    review_cursor.row = (uint8_t)(at.row + 1);
    read_line_from_cursor();
    cell_speech_muted = muted;
    review_cursor.column = (uint8_t)(at.column + 1);
    review_cursor.row = (uint8_t)(at.row + 1);
    place_hardware_cursor();
    current_line_busy = 0;
    return 1;
}

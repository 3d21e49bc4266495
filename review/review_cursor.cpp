#include "review/review_cursor.h"

#include "platform/bios_calls.h"
#include "platform/shared_state.h"
#include "review/attribute_speech.h"
#include "review/window_table.h"
#include "speech/speech.h"
#include "speech/speech_state.h"

RESIDENT ReviewCursor review_cursor = {1, 1};
RESIDENT uint8_t last_spoken_attribute = 0;
RESIDENT uint8_t direct_video = 1;

// The cell reads land here; a refused read leaves the previous cell, so a
// cursor off the screen reads what was read last.
static RESIDENT uint8_t cell_buffer[2] = {0, 0};
static RESIDENT uint8_t char_buffer[2] = {0, 0};

namespace {

enum : uint16_t { colour_text_segment = 0xB800, mono_text_segment = 0xB000 };

bool is_text_mode(uint8_t mode) { return mode <= 3 || mode == 7; }

uint16_t text_segment(uint8_t mode) { return mode == 7 ? mono_text_segment : colour_text_segment; }

bool on_screen(uint8_t column, uint8_t row, uint8_t columns) {
    return column >= 1 && column <= columns && row >= 1 && row <= screen_rows;
}

}  // namespace

bool read_screen(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t* out, uint16_t out_size) {
    uint8_t mode = bios_video_mode(), columns = bios_video_columns();
    if (left < 1 || top < 1 || right > columns || bottom > screen_rows) return false;
    if (left > right || top > bottom) return false;
    // At most 255 columns of 25 rows: the byte count fits 16 bits.
    uint16_t row_bytes = (uint16_t)((right - left + 1) * 2);
    if ((uint16_t)(row_bytes * (bottom - top + 1)) > out_size) return false;

    if (direct_video && is_text_mode(mode)) {
        uint16_t segment = text_segment(mode);
        uint16_t line_bytes = (uint16_t)(columns * 2);
        uint16_t offset = (uint16_t)((top - 1) * line_bytes + (left - 1) * 2);
        for (uint8_t row = top; row <= bottom; row++) {
            peek_bytes(segment, offset, out, row_bytes);
            out += row_bytes;
            offset = (uint16_t)(offset + line_bytes);
        }
        return true;
    }

    // Graphics modes, or direct access switched off: the BIOS, cell by cell.
    uint16_t n = 0;
    CursorPos saved = video_get_cursor();
    for (uint8_t row = top; row <= bottom; row++) {
        for (uint8_t column = left; column <= right; column++) {
            video_set_cursor(CursorPos{(uint8_t)(column - 1), (uint8_t)(row - 1)});
            uint16_t cell = video_read_cell();
            out[n++] = (uint8_t)cell;
            out[n++] = (uint8_t)(cell >> 8);
        }
    }
    video_set_cursor(saved);
    return true;
}

int screen_matches(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, const uint8_t* bytes, uint16_t count,
                   uint16_t limit) {
    uint8_t mode = bios_video_mode(), columns = bios_video_columns();
    if (!direct_video || !is_text_mode(mode)) return -1;
    if (left < 1 || top < 1 || right > columns || bottom > screen_rows || left > right || top > bottom) return -1;
    uint16_t row_bytes = (uint16_t)((right - left + 1) * 2);
    if ((uint16_t)(row_bytes * (bottom - top + 1)) > limit) return -1;
    uint16_t segment = text_segment(mode);
    uint16_t line_bytes = (uint16_t)(columns * 2);
    uint16_t offset = (uint16_t)((top - 1) * line_bytes + (left - 1) * 2);
    for (uint8_t row = top; row <= bottom && count > 0; row++) {
        uint16_t n = count < row_bytes ? count : row_bytes;
        if (!far_bytes_equal(segment, offset, bytes, n)) return 0;
        bytes += n;
        count = (uint16_t)(count - n);
        offset = (uint16_t)(offset + line_bytes);
    }
    return 1;
}

namespace {

// The cell at the review cursor, as read_screen reads it, into cell; false
// (nothing read) off the screen. Every spoken cell comes through here: in
// text modes its two bytes of video memory, without the rectangle's set-up.
bool read_cursor_cell(uint8_t (&cell)[2]) {
    uint8_t column = review_cursor.column, row = review_cursor.row;
    uint8_t mode = bios_video_mode(), columns = bios_video_columns();
    if (!direct_video || !is_text_mode(mode)) return read_screen(column, row, column, row, cell, sizeof cell);
    if (!on_screen(column, row, columns)) return false;
    uint16_t segment = text_segment(mode);
    uint16_t offset = (uint16_t)(((row - 1) * columns + (column - 1)) * 2);
    cell[0] = peek8(segment, offset);
    cell[1] = peek8(segment, (uint16_t)(offset + 1));
    return true;
}

}  // namespace

uint8_t read_cell_char() {
    read_cursor_cell(char_buffer);
    return char_buffer[0];
}

uint16_t read_cell() {
    read_cursor_cell(cell_buffer);
    return (uint16_t)(cell_buffer[0] | cell_buffer[1] << 8);
}

void capture_application_cursor() {
    CursorPos at = video_get_cursor();
    review_cursor.column = (uint8_t)(at.column + 1);
    review_cursor.row = (uint8_t)(at.row + 1);
}

void place_hardware_cursor() {
    if (!on_screen(review_cursor.column, review_cursor.row, bios_video_columns())) return;
    video_place_cursor(CursorPos{(uint8_t)(review_cursor.column - 1), (uint8_t)(review_cursor.row - 1)});
}

// The window is read afresh at every move: a new current window applies at
// once, without clamping a cursor that lies outside it.
uint16_t cursor_right(uint16_t) {
    const ScreenWindow& w = current_window_record();
    uint8_t column = (uint8_t)(review_cursor.column + 1);
    if (column <= w.right) {
        review_cursor.column = column;
    } else if (review_cursor.row < w.bottom) {
        review_cursor.column = w.left;
        review_cursor.row++;
    }
    place_hardware_cursor();
    return 0;
}

uint16_t cursor_left(uint16_t) {
    const ScreenWindow& w = current_window_record();
    uint8_t column = (uint8_t)(review_cursor.column - 1);
    if (column >= w.left) {
        review_cursor.column = column;
    } else if (review_cursor.row > w.top) {
        review_cursor.column = w.right;
        review_cursor.row--;
    }
    place_hardware_cursor();
    return 0;
}

uint16_t cursor_down(uint16_t) {
    if (review_cursor.row < current_window_record().bottom) review_cursor.row++;
    place_hardware_cursor();
    return 0;
}

uint16_t cursor_up(uint16_t) {
    if (review_cursor.row > current_window_record().top) review_cursor.row--;
    place_hardware_cursor();
    return 0;
}

uint16_t cursor_line_start(uint16_t) {
    review_cursor.column = current_window_record().left;
    place_hardware_cursor();
    return 0;
}

uint16_t cursor_line_end(uint16_t) {
    review_cursor.column = current_window_record().right;
    place_hardware_cursor();
    return 0;
}

// To the window's left edge on this row, saying where.
static uint16_t cursor_to_window_row(uint8_t row, const char* report) {
    review_cursor.row = row;
    review_cursor.column = current_window_record().left;
    place_hardware_cursor();
    speak_text(report);
    return 0;
}

uint16_t cursor_window_home(uint16_t) { return cursor_to_window_row(current_window_record().top, " Home."); }

uint16_t cursor_window_end(uint16_t) { return cursor_to_window_row(current_window_record().bottom, " End. "); }

uint16_t cursor_to_application(uint16_t) {
    // Only the visible cursor moves; the review cursor follows at the next
    // command that captures the hardware cursor.
    video_set_cursor(
        CursorPos{(uint8_t)(saved_application_cursor[0] - 1), (uint8_t)(saved_application_cursor[1] - 1)});
    return 0;
}

namespace {

void speak_read_cell();

}  // namespace

void speak_cell() {
    if (cell_speech_muted) return;
    // One read for both: a refused read leaves each buffer as it was.
    uint8_t cell[2];
    if (read_cursor_cell(cell)) {
        cell_buffer[0] = char_buffer[0] = cell[0];
        cell_buffer[1] = char_buffer[1] = cell[1];
    }
    speak_read_cell();
}

void speak_cell_of(const uint8_t* cell) {
    if (cell_speech_muted) return;
    cell_buffer[0] = char_buffer[0] = cell[0];
    cell_buffer[1] = char_buffer[1] = cell[1];
    speak_read_cell();
}

namespace {

void speak_read_cell() {
    uint16_t word = (uint16_t)(cell_buffer[0] | cell_buffer[1] << 8);
    uint8_t c = char_buffer[0];
    if (!speak_high_characters && c > 128) return;
    bool upper_case = c >= 'A' && c <= 'Z';
    if (caps_voice_on && !upper_case && letter_by_letter) caps_off();
    uint8_t attribute = (uint8_t)(word >> 8);
    if (announce_attribute_changes == 1 && attribute != last_spoken_attribute) speak_attribute(0);
    last_spoken_attribute = attribute;
    speak_char(word);
}

}  // namespace

uint16_t speak_char_unmuted(uint16_t word) {
    uint16_t muted = cell_speech_muted;
    cell_speech_muted = 0;
    uint16_t result = speak_char(word);
    cell_speech_muted = muted;
    return result;
}

uint16_t review_silence_key(uint16_t) {
    if (!review_loop_depth) return 0;
    stop_speech(0);
    return 1;
}

// attribute_at's cell: a refused read leaves the previous cell here.
static RESIDENT uint8_t attribute_cell[2] = {0, 0};

uint8_t attribute_at(uint8_t column, uint8_t row) {
    read_screen(column, row, column, row, attribute_cell, sizeof attribute_cell);
    return attribute_cell[1];
}

uint16_t speak_attribute(uint16_t) {
    // In review mode the hardware cursor stands on the review cursor, so
    // this serves the hot key and the cell reading alike.
    CursorPos at = video_get_cursor();
    speak_colours(attribute_at((uint8_t)(at.column + 1), (uint8_t)(at.row + 1)));
    return 1;
}

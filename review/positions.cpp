#include "review/positions.h"

#include "platform/bios_calls.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "speech/speech.h"

// A to Y at the top-left corner, Z at the bottom-right: A and Z together
// span the whole screen before the user sets either.
#define ORVO_HOME {1, 1}
#define ORVO_FIVE_HOMES ORVO_HOME, ORVO_HOME, ORVO_HOME, ORVO_HOME, ORVO_HOME
RESIDENT MarkerStore markers = {{
    ORVO_FIVE_HOMES, ORVO_FIVE_HOMES, ORVO_FIVE_HOMES, ORVO_FIVE_HOMES, ORVO_FIVE_HOMES, {screen_rows, 80},
}};
#undef ORVO_FIVE_HOMES
#undef ORVO_HOME

namespace {

// The marker or line index of a letter key, either case; -1 for any other.
BROUGHT_IN(positions) int letter_index(uint16_t key) {
    uint8_t c = (uint8_t)key;
    if (c >= 'a' && c <= 'z') c = (uint8_t)(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

int digit_value(uint16_t key) {
    uint8_t c = (uint8_t)key;
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// One answer key. False on Esc, which ends the command with nothing more
// said; any other key first cuts the prompt short.
BROUGHT_IN(positions) bool answer_key(uint16_t& key) {
    key = get_key();
    if (key == key_escape) return false;
    stop_speech(0);
    return true;
}

enum : int { cancelled = -2, invalid = -1 };

// The answer to a line or column question, as an index from 0: two digits
// (from 01), or for a line also a letter (A the first) or one digit 3 to 9.
BROUGHT_IN(positions) int read_number(bool line) {
    uint16_t key;
    if (!answer_key(key)) return cancelled;
    if (line && letter_index(key) >= 0) return letter_index(key);
    int first = digit_value(key);
    if (first < 0) return invalid;
    if (line && first >= 3) return first - 1;
    if (!answer_key(key)) return cancelled;
    int second = digit_value(key);
    return second < 0 ? invalid : first * 10 + second - 1;  // "00" is invalid too
}

// coordinate := first + n when that is still within last.
bool move_within(int n, uint8_t first, uint8_t last, uint8_t& coordinate) {
    if (n < 0 || first + n > last) return false;
    coordinate = (uint8_t)(first + n);
    return true;
}

ScreenMarker screen_cursor() {
    CursorPos at = video_get_cursor();
    return ScreenMarker{(uint8_t)(at.row + 1), (uint8_t)(at.column + 1)};
}

}  // namespace

bool read_marker(char letter, ScreenMarker& out) {
    if (letter < 'A' || letter > 'Z') return false;
    out = markers.marker[letter - 'A'];
    return true;
}

bool write_marker(char letter, ScreenMarker value) {
    if (letter < 'A' || letter > 'Z') return false;
    // A window is made from markers: each must be a cell of the screen.
    if (value.row < 1 || value.row > screen_rows || value.column < 1 || value.column > 80) return false;
    markers.marker[letter - 'A'] = value;
    return true;
}

uint16_t report_position(uint16_t) {
    capture_application_cursor();
    const ScreenWindow& w = current_window_record();
    int row = review_cursor.row, column = review_cursor.column;
    int window = current_window < window_count ? current_window : 0;
    const char* format = " At line %d, column %d of full screen but outside window %d. ";
    if (row >= w.top && row <= w.bottom && column >= w.left && column <= w.right) {
        format = " At line %d, column %d, of full screen. ";
        if (window != 0) {
            format = " At line %d, column %d, of window %d. ";
            row = row - w.top + 1;
            column = column - w.left + 1;
        }
    }
    speak_format(format, row, column, window);
    end_phrase();
    return 1;
}

BROUGHT_IN(positions) uint16_t jump_to_line(uint16_t) {
    capture_application_cursor();
    speak_text(BROUGHT_IN_TEXT(positions, " Jump to which line?"));
    int n = read_number(true);
    if (n == cancelled) return 1;
    const ScreenWindow& w = current_window_record();
    if (move_within(n, w.top, w.bottom, review_cursor.row)) {
        review_cursor.column = w.left;
        place_hardware_cursor();
    } else {
        speak_text(BROUGHT_IN_TEXT(positions, "Invalid line"));
    }
    end_phrase();
    return 1;
}

BROUGHT_IN(positions) uint16_t jump_to_column(uint16_t) {
    review_cursor.row = screen_cursor().row;
    speak_text(BROUGHT_IN_TEXT(positions, " Jump to which column?"));
    int n = read_number(false);
    if (n == cancelled) return 1;
    const ScreenWindow& w = current_window_record();
    if (move_within(n, w.left, w.right, review_cursor.column))
        place_hardware_cursor();
    else
        speak_text(BROUGHT_IN_TEXT(positions, "Invalid column "));
    return 1;
}

BROUGHT_IN(positions) uint16_t go_to_marker(uint16_t) {
    speak_text(BROUGHT_IN_TEXT(positions, " Go to which marker?"));
    uint16_t key;
    if (!answer_key(key)) return 1;
    int index = letter_index(key);
    if (index < 0) return 1;
    review_cursor.row = markers.marker[index].row;
    review_cursor.column = markers.marker[index].column;
    place_hardware_cursor();
    return 1;
}

BROUGHT_IN(positions) uint16_t set_marker(uint16_t) {
    speak_text(BROUGHT_IN_TEXT(positions, " What is the letter name of this marker?"));
    uint16_t key;
    if (!answer_key(key)) return 1;
    int index = letter_index(key);
    ScreenMarker at = screen_cursor();
    // A cursor below the 25th row (a taller text mode) is no marker either.
    if (index < 0 || !write_marker((char)('A' + index), at)) {
        speak_text(BROUGHT_IN_TEXT(positions, " Marker not set. "));
        return 1;
    }
    speak_format(BROUGHT_IN_TEXT(positions, " Marker %c at line %d, column %d. "), 'A' + index, at.row, at.column);
    end_phrase();
    return 1;
}

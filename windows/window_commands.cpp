/*
 * Keeps windows as rectangles in window_table and moves the review cursor among them. A key picks
 * a slot from 1 to 10, which together with current_bank gives the table index; index 0 is the full
 * screen. Moving to another window first stores the review cursor in the record being left, then
 * loads it from the one entered. Defining a window turns two markers, or the line the cursor is
 * on, into a record and may attach a monitor or a colour bar to it.
 */
#include "windows/window_commands.h"

#include "platform/bios_calls.h"
#include "review/positions.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/speech.h"
#include "windows/monitor.h"

RESIDENT uint8_t line_window_busy = 0;

namespace {

// The two digit scan codes bound the row 1 to 9, then 0, so a code less one is the slot: 2 gives
// slot 1, 11 gives slot 10. monitor_size_max is in bytes, two a cell, hence 16 cells.
enum : uint16_t { scan_enter = 0x1C, scan_first_digit = 2, scan_last_digit = 11, monitor_size_max = 32 };

// A current_bank out of range counts as bank 0 here, which keeps slot_window inside the table;
// step_bank then stores a value in range again.
uint16_t bank() { return current_bank < bank_count ? current_bank : 0; }

// The window a slot (1 to 10) of the current bank names.
uint16_t slot_window(uint16_t slot) { return (uint16_t)(bank() * windows_per_bank + slot); }

// The slot a digit key names ('0' is slot 10), or 0 for any other key.
BROUGHT_IN(windows) uint16_t digit_slot(uint16_t key) {
    // Only the low byte counts; whatever the high byte of the key holds is ignored.
    uint8_t c = (uint8_t)key;
    if (c < '0' || c > '9') return 0;
    return c == '0' ? (uint16_t)windows_per_bank : (uint16_t)(c - '0');
}

uint16_t upper(uint16_t key) {
    uint8_t c = (uint8_t)key;
    return c >= 'a' && c <= 'z' ? (uint16_t)(c - 'a' + 'A') : c;
}

uint16_t valid_window() { return current_window < window_count ? current_window : 0; }

// Has to run before arrive_in_window, which overwrites the review cursor saved here.
void leave_window() {
    ScreenWindow& w = window_table[valid_window()];
    w.saved_row = review_cursor.row;
    w.saved_column = review_cursor.column;
}

// The review cursor goes back where it was when the window was left.
void arrive_in_window(uint16_t window) {
    current_window = window;
    review_cursor.row = window_table[window].saved_row;
    review_cursor.column = window_table[window].saved_column;
    if (window != 0)
        speak_format(" Entering window %d.\r", window);
    else
        speak_text(" Entering full screen.");
    end_phrase();
}

// Orders two bounds. The sum is taken as an int, so it cannot wrap: 200 and 100 give low 100, high
// 300 - 100 = 200. Equal values give a span of one.
void span(uint8_t a, uint8_t b, uint8_t& low, uint8_t& high) {
    low = a < b ? a : b;
    high = (uint8_t)(a + b - low);
}

uint16_t prompt_key(const char* format, int value = 0) {
    speak_format(format, value);
    end_phrase();
    return get_key();
}

// False when the answer is Esc or names no marker (refused with a tone).
BROUGHT_IN(windows) bool ask_marker(const char* format, int value, ScreenMarker& marker) {
    uint16_t key = prompt_key(format, value);
    stop_speech(0);
    if (key == key_escape) return false;
    if (read_marker((char)upper(key), marker)) return true;
    tone();
    return false;
}

}  // namespace

BROUGHT_IN(windows) uint16_t enter_window(uint16_t) {
    leave_window();
    speak_text(BROUGHT_IN_TEXT(windows, " Enter which window.  Press enter for full screen?"));
    uint16_t key = get_key();
    if (key == key_escape) return 1;
    stop_speech(0);
    // A key that is neither Enter nor a digit keeps this value, so the current window is entered
    // again.
    uint16_t window = valid_window();
    uint16_t slot = digit_slot(key);
    if (key == key_enter)
        window = 0;
    else if (slot != 0)
        window = slot_window(slot);
    arrive_in_window(window);
    place_hardware_cursor();
    return 1;
}

uint16_t select_window(uint16_t scan_code) {
    uint16_t window = valid_window();
    if (scan_code == scan_enter)
        window = 0;
    else if (scan_code >= scan_first_digit && scan_code <= scan_last_digit)
        window = slot_window((uint16_t)(scan_code - 1));
    leave_window();
    arrive_in_window(window);
    return 1;
}

BROUGHT_IN(windows) uint16_t define_window(uint16_t) {
    // Copied now because the review cursor is moved to the new window's corner further down, while
    // the colour bar's attribute is read from the cell it was on when the command began.
    ReviewCursor bar_cell = review_cursor;

    uint16_t key = prompt_key(BROUGHT_IN_TEXT(windows, " Now in window bank %d.  Enter window number to define."), bank() + 1);
    if (key == key_escape) return 1;
    stop_speech(0);
    uint16_t slot = digit_slot(key);
    if (slot == 0) {
        tone();
        return 1;
    }
    uint16_t n = slot_window(slot);

    // Both markers are asked for before the record is touched, so Esc or a refused letter leaves
    // the old definition whole.
    ScreenMarker first, second;
    if (!ask_marker(BROUGHT_IN_TEXT(windows, " What is the beginning marker letter for window %d?"), n, first)) return 1;
    if (!ask_marker(BROUGHT_IN_TEXT(windows, " What is the ending marker letter?"), 0, second)) return 1;

    // Markers given in either order span the same rectangle: an inverted one
    // would have no cells and could not be loaded back from a configuration.
    ScreenWindow& w = window_table[n];
    span(first.row, second.row, w.top, w.bottom);
    span(first.column, second.column, w.left, w.right);
    w.saved_row = w.top;
    w.saved_column = w.left;
    review_cursor.row = w.top;
    review_cursor.column = w.left;
    place_hardware_cursor();  // review mode shows the review cursor
    // Bytes, two a cell: one row from column 10 to 25 is 1 * 2 * 16 = 32, the largest window still
    // offered monitoring.
    w.size = (uint16_t)((w.bottom - w.top + 1) * 2 * (w.right - w.left + 1));
    // Cleared before the questions, so leaving at any of them keeps the new rectangle without the
    // old monitor or colour bar.
    w.monitored = 0;
    w.related = 0;
    speak_format(BROUGHT_IN_TEXT(windows, " Window %d defined from line %d, column %d to line %d, column %d. "), n, w.top, w.left, w.bottom,
                 w.right);
    end_phrase();

    if (w.size <= monitor_size_max) {
        key = prompt_key(
            BROUGHT_IN_TEXT(windows, " If you want to monitor this window, type the number of its related read window. If not, just hit "
            "return. "));
        if (key == key_enter) return 1;
        stop_speech(0);
        if (key == key_escape) return 1;
        uint16_t related = digit_slot(key);
        if (related == 0) {
            stop_speech(0);
            speak_text(BROUGHT_IN_TEXT(windows, " Invalid window number.  Monitor not set. "));
            return 1;
        }
        uint16_t r = slot_window(related);
        w.monitored = 1;
        // This field has two uses: the window to read when monitored is 1, the tracked attribute
        // when a colour bar is set below.
        w.related = (uint8_t)r;
        take_snapshot(n);
        speak_format(BROUGHT_IN_TEXT(windows, " Window %d will be red when window %d changes. "), r, n);
        end_phrase();
        return 1;
    }

    key = prompt_key(BROUGHT_IN_TEXT(windows, " Is this a color bar tracking window? Type y, for yes. "));
    stop_speech(0);
    if (upper(key) != 'Y') {
        speak_text(BROUGHT_IN_TEXT(windows, " Color bar not set. "));
        return 1;
    }
    w.related = attribute_at(bar_cell.column, bar_cell.row);
    w.bar_row = w.top;
    w.bar_column = w.left;
    speak_format(BROUGHT_IN_TEXT(windows, " Color bar tracking set to attribute %d. "), w.related);
    end_phrase();
    return 1;
}

uint16_t define_line_window(uint16_t scan_code) {
    if (line_window_busy) return 1;
    if (scan_code < scan_first_digit || scan_code > scan_last_digit) return 1;
    line_window_busy = 1;
    ScreenWindow& w = window_table[slot_window((uint16_t)(scan_code - 1))];
    // The BIOS counts rows from 0, the window table from 1.
    uint8_t row = (uint8_t)(video_get_cursor().row + 1);
    w.top = w.bottom = row;
    w.left = 1;
    w.right = 80;
    // Keep the record consistent with its new rectangle: the remembered
    // position inside it, its size, and no monitoring of a whole line (the
    // change detection compares at most 16 cells).
    w.saved_row = row;
    w.saved_column = 1;
    w.size = 160;
    if (w.monitored) {
        w.monitored = 0;
        w.related = 0;
    }
    line_window_busy = 0;
    return 1;
}

namespace {

// Callers pass steps that are not negative, as the sum is unsigned. One bank back is bank_count -
// 1 forward: with 4 banks, from bank 0, (0 + 3) % 4 = 3. The tones get the number counted from 1,
// as define_window speaks it.
__attribute__((noinline)) uint16_t step_bank(uint16_t step) {
    current_bank = (uint16_t)((bank() + step) % bank_count);
    tones((uint16_t)(current_bank + 1));
    return 1;
}

}  // namespace

uint16_t next_bank(uint16_t) { return step_bank(1); }
uint16_t previous_bank(uint16_t) { return step_bank(bank_count - 1); }

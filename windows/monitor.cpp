#include "windows/monitor.h"

#include "core/bios_hooks.h"
#include "core/keyboard_hook.h"
#include "core/text.h"
#include "core/timer_hook.h"
#include "files/line_input.h"
#include "platform/bios_calls.h"
#include "review/reading_engine.h"
#include "review/review_cursor.h"
#include "speech/beeper.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "windows/window_table.h"

RESIDENT uint8_t monitoring_enabled = 0;
RESIDENT uint8_t tracking_enabled = 0;
RESIDENT uint8_t monitor_period = 4;
RESIDENT uint8_t tracking_period = 4;
RESIDENT uint16_t echo_timeout = 18;
RESIDENT uint8_t bar_relative_reading = 0;

RESIDENT uint8_t WindowSnapshot[snapshot_slots][snapshot_size] = {};
RESIDENT uint32_t last_echo_time = 0;
RESIDENT uint16_t last_tracked_window = 0;
RESIDENT uint8_t bar_reread_request = 0;
RESIDENT uint8_t previous_shift_byte = 0;

static RESIDENT uint8_t snapshot_scratch[snapshot_size] = {};
static RESIDENT uint8_t monitor_counter = 0;
static RESIDENT uint8_t tracking_counter = 0;
static RESIDENT uint8_t shift_warning_counter = 0;
static RESIDENT uint8_t tracking_busy = 0;
static RESIDENT uint8_t read_window_busy = 0;
static RESIDENT uint16_t reader_mode_before_tracking = 2;
static RESIDENT char timing_text[8] = "";

namespace {

enum : uint16_t { shift_warning_ticks = 18, max_period_tenths = 127 };

const uint8_t lock_bits[3] = {shift_scroll_lock, shift_caps_lock, shift_num_lock};

struct KeyDirection {
    uint16_t key;
    BarDirection direction;
};

const KeyDirection key_directions[] = {
    {0x4D00, bar_forward},  {0x4700, bar_forward},  {0x7400, bar_forward}, {0x4B00, bar_backward},
    {0x4F00, bar_backward}, {0x7300, bar_backward}, {0x4800, bar_up},      {0x4900, bar_up},
    {0x011B, bar_up},       {0x5000, bar_down},     {0x5100, bar_down},    {0x1C0D, bar_down},
};

bool is_tracking(const ScreenWindow& w) { return w.monitored == 0 && w.related != 0; }

// A period of 0 checks on every tick instead of dividing by it.
bool period_ends(uint8_t& counter, uint8_t period) {
    if (++counter >= period) counter = 0;
    return counter == 0;
}

uint16_t window_of_slot(uint16_t slot) {
    uint16_t bank = current_bank < bank_count ? current_bank : 0;
    return (uint16_t)(bank * windows_per_bank + slot);
}

uint8_t* snapshot_of(uint16_t window) { return WindowSnapshot[(window - 1) % snapshot_slots]; }

// The bytes compared: a size beyond the buffer (a bad definition) is cut.
uint16_t compared_bytes(const ScreenWindow& w) { return w.size < snapshot_size ? w.size : snapshot_size - 1; }

// Copies a window's cells into out; false for no window or a refused copy.
bool copy_cells(uint16_t window, uint8_t* out) {
    if (window < 1 || window >= window_count) return false;
    const ScreenWindow& w = window_table[window];
    return read_screen(w.left, w.top, w.right, w.bottom, out, snapshot_size);
}

void place_review_cursor(uint8_t row, uint8_t column) {
    review_cursor.row = row;
    review_cursor.column = column;
    place_hardware_cursor();
}

struct SavedPlace {
    CursorPos screen;
    uint16_t window;
};

SavedPlace save_place() { return SavedPlace{video_get_cursor(), current_window}; }

void restore_place(const SavedPlace& saved) {
    current_window = saved.window;
    review_cursor.column = (uint8_t)(saved.screen.column + 1);
    review_cursor.row = (uint8_t)(saved.screen.row + 1);
    video_set_cursor(saved.screen);
}

bool cell_has(uint8_t attribute) { return (uint8_t)(read_cell() >> 8) == attribute; }

// A bar position outside the window (never found) counts as its first cell.
void place_at_bar(const ScreenWindow& w) {
    bool inside = w.bar_row >= w.top && w.bar_row <= w.bottom && w.bar_column >= w.left && w.bar_column <= w.right;
    place_review_cursor(inside ? w.bar_row : w.top, inside ? w.bar_column : w.left);
}

// One sweep: examine, move, and stop without examining the end cell once a
// move reaches it (end column 0: any cell of the end row). True when a cell
// matched (the cursor is on it).
bool sweep(uint8_t attribute, uint16_t (*move)(uint16_t), uint8_t end_row, uint8_t end_column) {
    for (;;) {
        if (cell_has(attribute)) return true;
        move(0);
        if (review_cursor.row == end_row && (end_column == 0 || review_cursor.column == end_column)) return false;
    }
}

// The number the text begins with, held to 0..limit (a negative number is 0).
uint16_t leading_number(const char* text, uint16_t limit) {
    int32_t n = number_from_text(text);
    return (uint16_t)(n < 0 ? 0 : n > limit ? limit : n);
}

uint16_t ask_period(uint8_t& period, const char* question) {
    decimal_text(timing_text, sizeof timing_text, period / 2);
    speak_format(question, timing_text);
    if (!line_input(timing_text, 4, " Enter new time now. ")) {
        speak_text(" Canceled. ");
        return 0;
    }
    period = (uint8_t)(2 * leading_number(timing_text, max_period_tenths));
    // The value kept, not the text typed: an entry beyond the limit, below
    // zero or without a number is held, and the user hears what holds.
    decimal_text(timing_text, sizeof timing_text, period / 2);
    speak_format(" New timing set for %s tenths of a seconds. ", timing_text);
    end_phrase();
    return 0;
}

uint16_t flip(uint8_t& option) {
    option = option ? 0 : 1;
    if (option)
        tone();
    else
        tones(2);
    return 1;
}

}  // namespace

void take_snapshot(uint16_t window) { copy_cells(window, snapshot_of(window)); }

bool window_changed(uint16_t window) {
    if (!copy_cells(window, snapshot_scratch)) return false;
    const uint8_t* snapshot = snapshot_of(window);
    for (uint16_t i = 0; i < compared_bytes(window_table[window]); i++)
        if (snapshot_scratch[i] != snapshot[i]) return true;
    return false;
}

uint16_t find_colour_bar(uint16_t window, BarDirection direction) {
    if (window < 1 || window >= window_count) return 1;
    const ScreenWindow& w = window_table[window];
    uint8_t bar = w.related;
    uint8_t backward_sweeps = 0;
    for (;;) {
        bool found;
        if (direction == bar_up) {
            found = sweep(bar, cursor_up, w.top, 0);
            if (!found) place_review_cursor(w.bottom, w.right);
            direction = bar_backward;
        } else if (direction == bar_down) {
            cursor_down(0);
            found = review_cursor.row != w.bottom && sweep(bar, cursor_down, w.bottom, 0);
            if (!found) place_review_cursor(w.top, w.left);
            direction = bar_forward;
        } else if (direction == bar_forward) {
            found = sweep(bar, cursor_right, w.bottom, w.right);
            if (!found) place_at_bar(w);
            direction = bar_backward;
        } else {
            found = sweep(bar, cursor_left, w.top, w.left);
            if (!found && ++backward_sweeps == 2) return 1;
            if (!found) place_review_cursor(w.bottom, w.right);
        }
        if (found) break;
    }

    // Back to the bar's first cell on this row.
    for (;;) {
        if (!cell_has(bar)) {
            cursor_right(0);
            break;
        }
        if (review_cursor.column == w.left) break;
        cursor_left(0);
    }
    window_table[window].bar_row = review_cursor.row;
    window_table[window].bar_column = review_cursor.column;
    last_tracked_window = window;

    while (cell_has(bar) && review_cursor.column != w.right) {
        speak_cell();
        cursor_right(0);
    }
    end_phrase();
    return 0;
}

void track_colour_bars() {
    if (reader_mode != 2 || in_review_mode || tracking_busy) return;
    tracking_busy = 1;
    SavedPlace saved = save_place();
    if (bar_reread_request) {
        bar_reread_request = 0;
        last_key_read = 0x4D00;
    }
    const KeyDirection* found = nullptr;
    for (const KeyDirection& k : key_directions)
        if (k.key == last_key_read) found = &k;
    if (found) {
        for (uint16_t slot = 1; slot <= windows_per_bank; slot++) {
            uint16_t n = window_of_slot(slot);
            const ScreenWindow& w = window_table[n];
            if (!is_tracking(w)) continue;
            current_window = n;
            place_at_bar(w);
            find_colour_bar(n, found->direction);
            last_key_read = 0;
        }
        restore_place(saved);
    }
    tracking_busy = 0;
}

void read_window(uint16_t window) {
    if (read_window_busy || window < 1 || window >= window_count) return;
    read_window_busy = 1;
    SavedPlace saved = save_place();
    const ScreenWindow& w = window_table[window];
    uint8_t start_row = w.top, start_column = w.left, end_row = w.bottom, end_column = w.right;

    if (bar_relative_reading && tracking_enabled && last_tracked_window) {
        bar_reread_request = 1;
        uint16_t muted = cell_speech_muted;
        cell_speech_muted = 1;
        track_colour_bars();
        cell_speech_muted = muted;
        uint16_t t = last_tracked_window < window_count ? last_tracked_window : 0;
        const ScreenWindow& tw = window_table[t];
        if (t != 0 && is_tracking(tw)) {
            if (tw.bar_row >= w.top && tw.bar_row <= w.bottom) {
                start_row = end_row = tw.bar_row;
            } else if (tw.bar_column >= w.left && tw.bar_column <= w.right) {
                uint8_t column = tw.bar_column;
                while (column < tw.right && attribute_at(column, tw.bar_row) == tw.related) column++;
                start_column = tw.bar_column;
                end_column = (uint8_t)(column - 1);
            }
        }
    }

    current_window = window;
    place_review_cursor(start_row, start_column);
    bool tracking_window = is_tracking(w);
    bool spoke = false;
    for (;;) {
        uint8_t column = review_cursor.column, row = review_cursor.row;
        bool speak = column >= start_column && column <= end_column && (!tracking_window || cell_has(w.related));
        if (speak)
            speak_cell();
        else if (spoke)
            speak_char_unmuted(' ');
        spoke = speak;
        if (row > end_row || (row == end_row && column >= end_column)) break;
        cursor_right(0);
        // The window's last cell: the cursor stays put.
        if (review_cursor.row == row && review_cursor.column == column) break;
    }

    end_phrase();
    restore_place(saved);
    read_window_busy = 0;
}

void background_tick() {
    uint8_t shift = bios_shift_state();
    if ((shift & shift_caps_lock) && (shift & (shift_left | shift_right))) {
        if (shift_warning_counter == 0 && !(shift & (shift_alt | shift_ctrl))) tone();
        if (++shift_warning_counter >= shift_warning_ticks) shift_warning_counter = 0;
    } else {
        shift_warning_counter = 0;
    }
    for (uint8_t bit : lock_bits) {
        if (!((shift ^ previous_shift_byte) & bit)) continue;
        if (shift & bit)
            tone();
        else
            tones(2);
    }
    previous_shift_byte = shift;

    if (last_echo_time != 0 && (int32_t)(bios_tick_count() - last_echo_time) >= (int32_t)echo_timeout) {
        end_phrase();
        last_echo_time = 0;
    }

    if (keyboard_busy || engine_running) return;
    if (period_ends(tracking_counter, tracking_period) && tracking_enabled) track_colour_bars();
    if (!period_ends(monitor_counter, monitor_period) || !monitoring_enabled) return;
    for (uint16_t slot = 1; slot <= windows_per_bank; slot++) {
        uint16_t n = window_of_slot(slot);
        if (window_table[n].monitored != 1 || !window_changed(n)) continue;
        read_window(window_table[n].related);
        take_snapshot(n);
    }
}

uint16_t toggle_monitoring(uint16_t) { return flip(monitoring_enabled); }

uint16_t toggle_tracking(uint16_t) {
    if (!tracking_enabled) {
        reader_mode_before_tracking = reader_mode;
        reader_mode = 2;
    } else {
        reader_mode = reader_mode_before_tracking;
    }
    return flip(tracking_enabled);
}

uint16_t toggle_bar_relative(uint16_t) { return flip(bar_relative_reading); }

uint16_t read_window_key(uint16_t scan_code) {
    uint16_t slot = (uint16_t)(scan_code - 1);
    if (slot >= 1 && slot <= windows_per_bank) read_window(window_of_slot(slot));
    return 1;
}

uint16_t set_monitor_time(uint16_t) {
    return ask_period(monitor_period, " The current monitor window time is %s tenths of a second. ");
}

uint16_t set_tracking_time(uint16_t) {
    return ask_period(tracking_period, " The current tracking window time is %s tenths of a seconds. ");
}

uint16_t set_echo_timeout(uint16_t) {
    decimal_text(timing_text, sizeof timing_text, echo_timeout / 2);
    speak_format("The current time out delay is %s tenths of a second. ", timing_text);
    if (line_input(timing_text, 4, "Enter new time out delay. "))
        echo_timeout = (uint16_t)(2 * leading_number(timing_text, 9999));
    stop_speech(0);
    return 0;
}

#include "windows/monitor.h"

#include "platform/background_work.h"
#include "platform/bios_calls.h"
#include "platform/shared_state.h"
#include "platform/text.h"
#include "review/reading_engine.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/line_input.h"
#include "speech/speech.h"
#include "speech/speech_state.h"
#include "windows/new_text.h"

RESIDENT uint8_t tracking_enabled = 0;
RESIDENT uint8_t monitor_period = 4;
RESIDENT uint8_t tracking_period = 4;
RESIDENT uint16_t echo_timeout = 18;
RESIDENT uint8_t bar_relative_reading = 0;

RESIDENT uint8_t WindowSnapshot[snapshot_slots][snapshot_size] = {};
RESIDENT uint32_t last_echo_time = 0;
RESIDENT uint16_t last_tracked_window = 0;
RESIDENT uint8_t previous_shift_byte = 0;

static RESIDENT uint8_t snapshot_scratch[snapshot_size] = {};
RESIDENT uint8_t monitor_counter = 0;
RESIDENT uint8_t monitor_next_slot = 0;
RESIDENT uint8_t tracking_counter = 0;
RESIDENT uint8_t shift_warning_counter = 0;
static RESIDENT uint8_t tracking_busy = 0;
static RESIDENT uint8_t read_window_busy = 0;
static RESIDENT uint16_t reader_mode_before_tracking = 2;
static RESIDENT char timing_text[8] = "";

namespace {

// A check round looks at the monitored windows two a tick, so that no tick
// takes them all: ten windows' compares in one tick cost three ticks'
// worth of time, and three a tick came to just over a thousand
// instructions.
enum : uint16_t { shift_warning_ticks = 18, max_period_tenths = 127, checks_per_tick = 2 };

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

bool same_bytes(const uint8_t* a, const uint8_t* b, uint16_t count) {
    for (uint16_t i = 0; i < count; i++)
        if (a[i] != b[i]) return false;
    return true;
}

// Copies a window's cells into out; false for no window or a refused copy.
bool copy_cells(uint16_t window, uint8_t* out) {
    if (window < 1 || window >= window_count) return false;
    const ScreenWindow& w = window_table[window];
    return read_screen(w.left, w.top, w.right, w.bottom, out, snapshot_size);
}

// A background pass keeps its own position and a copy of its window's
// record: a hot key that selects or redefines a window meanwhile changes the
// current window and the review cursor, never the pass's rectangle, so every
// sweep still reaches its end, and the selection stands when the pass ends.
struct Cell {
    uint8_t row;
    uint8_t column;
};

// The moves of the review cursor within a window: the next and the previous
// cell wrap between rows and stay put at the last and the first cell; up
// and down stay put on the top and bottom rows.
void next_cell(const ScreenWindow& w, Cell& c) {
    if (c.column < w.right)
        c.column++;
    else if (c.row < w.bottom) {
        c.column = w.left;
        c.row++;
    }
}

void previous_cell(const ScreenWindow& w, Cell& c) {
    if (c.column > w.left)
        c.column--;
    else if (c.row > w.top) {
        c.column = w.right;
        c.row--;
    }
}

void cell_up(const ScreenWindow& w, Cell& c) {
    if (c.row > w.top) c.row--;
}

void cell_down(const ScreenWindow& w, Cell& c) {
    if (c.row < w.bottom) c.row++;
}

// No walk through a window takes more moves than the screen has cells.
enum : uint16_t { screen_cells = 25 * 80, max_row_cells = 80 };

bool cell_has(Cell c, uint8_t attribute) { return attribute_at(c.column, c.row) == attribute; }

// Cell speech reads at the review cursor, so a pass lends it for each cell.
// pass_cursor is where the pass last left it: found elsewhere, a hot key has
// moved it (a window selection puts it in the new window), and that position
// is kept to be given back when the pass ends.
RESIDENT ReviewCursor pass_cursor = {1, 1};
RESIDENT ReviewCursor hot_key_cursor = {1, 1};
RESIDENT uint8_t hot_key_moved_cursor = 0;
RESIDENT uint8_t pass_depth = 0;

bool same_place(const ReviewCursor& a, const ReviewCursor& b) { return a.row == b.row && a.column == b.column; }

void note_hot_key_cursor() {
    if (same_place(review_cursor, pass_cursor)) return;
    hot_key_cursor = review_cursor;
    hot_key_moved_cursor = 1;
}

// cell: its bytes, already read, or null to read them at the cursor.
__attribute__((noinline)) void speak_cell_at(Cell c, const uint8_t* cell = nullptr) {
    note_hot_key_cursor();
    review_cursor.row = c.row;
    review_cursor.column = c.column;
    pass_cursor = review_cursor;
    if (cell)
        speak_cell_of(cell);
    else
        speak_cell();
}

void begin_pass() {
    if (pass_depth++ != 0) return;
    pass_cursor = review_cursor;
    hot_key_moved_cursor = 0;
}

// The review cursor ends where a hot key put it during the pass, or else on
// the screen cursor, as after any reading outside review mode.
void end_pass() {
    if (--pass_depth != 0) return;
    note_hot_key_cursor();
    if (hot_key_moved_cursor) {
        review_cursor = hot_key_cursor;
        return;
    }
    CursorPos screen = video_get_cursor();
    review_cursor.column = (uint8_t)(screen.column + 1);
    review_cursor.row = (uint8_t)(screen.row + 1);
}

// A bar position outside the window (never found) counts as its first cell.
Cell bar_start(const ScreenWindow& w) {
    bool inside = w.bar_row >= w.top && w.bar_row <= w.bottom && w.bar_column >= w.left && w.bar_column <= w.right;
    return inside ? Cell{w.bar_row, w.bar_column} : Cell{w.top, w.left};
}

// One sweep: examine, move, and stop without examining the end cell once a
// move reaches it (end column 0: any cell of the end row). True when a cell
// matched (c is on it).
bool sweep(const ScreenWindow& w, uint8_t attribute, void (*move)(const ScreenWindow&, Cell&), Cell& c,
           uint8_t end_row, uint8_t end_column) {
    for (uint16_t left = screen_cells; left > 0; left--) {
        if (cell_has(c, attribute)) return true;
        move(w, c);
        if (c.row == end_row && (end_column == 0 || c.column == end_column)) return false;
    }
    return false;
}

// The number the text begins with, held to 0..limit (a negative number is 0).
uint16_t leading_number(const char* text, uint16_t limit) {
    int32_t n = number_from_text(text);
    return (uint16_t)(n < 0 ? 0 : n > limit ? limit : n);
}

BROUGHT_IN(dialogs) uint16_t ask_period(uint8_t& period, const char* question) {
    decimal_text(timing_text, sizeof timing_text, period / 2);
    speak_format(question, timing_text);
    if (!line_input(timing_text, 4, BROUGHT_IN_TEXT(dialogs, " Enter new time now. "))) {
        speak_text(BROUGHT_IN_TEXT(dialogs, " Canceled. "));
        return 0;
    }
    period = (uint8_t)(2 * leading_number(timing_text, max_period_tenths));
    // The value kept, not the text typed: an entry beyond the limit, below
    // zero or without a number is held, and the user hears what holds.
    decimal_text(timing_text, sizeof timing_text, period / 2);
    speak_format(BROUGHT_IN_TEXT(dialogs, " New timing set for %s tenths of a seconds. "), timing_text);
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
    if (window < 1 || window >= window_count) return false;
    const ScreenWindow& w = window_table[window];
    // Compared where it lies, without a copy: a check is most of a tick's work.
    int same = screen_matches(w.left, w.top, w.right, w.bottom, snapshot_of(window), compared_bytes(w), snapshot_size);
    if (same >= 0) return same == 0;
    if (!copy_cells(window, snapshot_scratch)) return false;
    return !same_bytes(snapshot_scratch, snapshot_of(window), compared_bytes(window_table[window]));
}

uint16_t find_colour_bar(uint16_t window, BarDirection direction) {
    if (window < 1 || window >= window_count) return 1;
    const ScreenWindow w = window_table[window];
    uint8_t bar = w.related;
    Cell c = bar_start(w);
    uint8_t backward_sweeps = 0;
    // Each sweep but the backward one goes on, when it finds nothing, as
    // the next one from where that starts; two backward sweeps give up.
    for (;;) {
        void (*move)(const ScreenWindow&, Cell&) = previous_cell;
        uint8_t end_row = w.top, end_column = w.left;
        Cell restart = {w.bottom, w.right};
        BarDirection next = bar_backward;
        bool may_find = true;
        if (direction == bar_up) {
            move = cell_up;
            end_column = 0;
        } else if (direction == bar_down) {
            cell_down(w, c);
            may_find = c.row != w.bottom;
            move = cell_down;
            end_row = w.bottom;
            end_column = 0;
            restart = Cell{w.top, w.left};
            next = bar_forward;
        } else if (direction == bar_forward) {
            move = next_cell;
            end_row = w.bottom;
            end_column = w.right;
            restart = bar_start(w);
        }
        if (may_find && sweep(w, bar, move, c, end_row, end_column)) break;
        if (direction == bar_backward && ++backward_sweeps == 2) return 1;
        c = restart;
        direction = next;
    }

    // Back to the bar's first cell on this row.
    for (;;) {
        if (!cell_has(c, bar)) {
            next_cell(w, c);
            break;
        }
        if (c.column == w.left) break;
        previous_cell(w, c);
    }
    window_table[window].bar_row = c.row;
    window_table[window].bar_column = c.column;
    last_tracked_window = window;

    while (cell_has(c, bar) && c.column != w.right) {
        speak_cell_at(c);
        next_cell(w, c);
    }
    end_phrase();
    return 0;
}

void track_colour_bars() {
    if (reader_mode != 2 || in_review_mode || tracking_busy) return;
    tracking_busy = 1;
    if (bar_reread_request) {
        bar_reread_request = 0;
        last_key_read = 0x4D00;
    }
    const KeyDirection* found = nullptr;
    for (const KeyDirection& k : key_directions)
        if (k.key == last_key_read) found = &k;
    if (found) {
        begin_pass();
        // The bank the pass began in, whatever a hot key switches to.
        uint16_t first = window_of_slot(1);
        for (uint16_t n = first; n < first + windows_per_bank; n++) {
            if (!is_tracking(window_table[n])) continue;
            find_colour_bar(n, found->direction);
            last_key_read = 0;
        }
        end_pass();
    }
    tracking_busy = 0;
}

// The row a window reading speaks from: read_window_busy keeps it to one
// reading at a time.
static RESIDENT uint8_t row_cells[2 * max_row_cells] = {};

void read_window(uint16_t window) {
    if (read_window_busy || window < 1 || window >= window_count) return;
    read_window_busy = 1;
    begin_pass();
    const ScreenWindow w = window_table[window];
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

    bool tracking_window = is_tracking(w);
    bool spoke = false;
    Cell c = {start_row, start_column};
    // Each row is read from the screen once, as its first cell comes; a row
    // too wide for the buffer, or refused, is read cell by cell.
    uint8_t row_read = 0;
    bool have_row = false;
    for (uint16_t left = screen_cells; left > 0; left--) {
        if (c.row != row_read) {
            row_read = c.row;
            have_row = w.right >= w.left && w.right - w.left < max_row_cells &&
                       read_screen(w.left, c.row, w.right, c.row, row_cells, sizeof row_cells);
        }
        const uint8_t* cell = have_row ? &row_cells[2 * (c.column - w.left)] : nullptr;
        bool speak = c.column >= start_column && c.column <= end_column && (!tracking_window || cell_has(c, w.related));
        if (speak)
            speak_cell_at(c, cell);
        else if (spoke)
            speak_char_unmuted(' ');
        spoke = speak;
        if (c.row > end_row || (c.row == end_row && c.column >= end_column)) break;
        Cell was = c;
        next_cell(w, c);
        // The window's last cell: the position stays put.
        if (c.row == was.row && c.column == was.column) break;
    }

    end_phrase();
    end_pass();
    read_window_busy = 0;
}

namespace {

// The passes background_tick found due at this tick, for tick_work.
RESIDENT uint8_t tracking_due = 0;
RESIDENT uint8_t monitor_due = 0;
RESIDENT uint8_t new_text_due = 0;

bool caps_warning_held(uint8_t shift) { return (shift & shift_caps_lock) && (shift & (shift_left | shift_right)); }

void tick_work() {
    uint8_t shift = bios_shift_state();
    if (caps_warning_held(shift)) {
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

    if (tracking_due) track_colour_bars();
    // A period that ends during a round lets the round finish first: with
    // short periods every window still gets its turn.
    if (monitor_due && monitor_next_slot == 0) monitor_next_slot = 1;
    for (uint16_t checks = 0; monitor_next_slot != 0 && checks < checks_per_tick;) {
        uint16_t slot = monitor_next_slot;
        monitor_next_slot = (uint8_t)(slot < windows_per_bank ? slot + 1 : 0);
        uint16_t n = window_of_slot(slot);
        if (window_table[n].monitored != 1) continue;
        checks++;
        if (!window_changed(n)) continue;
        read_window(window_table[n].related);
        take_snapshot(n);
    }
    // After the monitor, so that a monitored window's change is its to read.
    if (new_text_due) new_text_work();
}

}  // namespace

// Most ticks have nothing to do: the shift state as it was, no echoed phrase
// waiting to end, no pass due. Those are told here, on the tick's stack; the
// periods are counted here too, except while a key is being handled.
// The DOS timer entry tells the same quiet ticks by the same tests before
// it builds a frame (platform/dos/timer_entry.S): keep the two in step.
// A check round in progress goes on at the next such tick.
void background_tick() {
    tracking_due = monitor_due = 0;
    bool round_goes_on = false;
    if (!monitoring_enabled) monitor_next_slot = 0;
    if (!keyboard_busy && !engine_running) {
        tracking_due = period_ends(tracking_counter, tracking_period) && tracking_enabled;
        monitor_due = period_ends(monitor_counter, monitor_period) && monitoring_enabled;
        round_goes_on = monitor_next_slot != 0;
    }
    new_text_due = new_text_tick();
    uint8_t shift = bios_shift_state();
    bool shift_work = shift != previous_shift_byte || caps_warning_held(shift) || shift_warning_counter != 0;
    if (tracking_due || monitor_due || round_goes_on || new_text_due || last_echo_time != 0 || shift_work)
        run_background_work(tick_work);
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

uint16_t chosen_reader_mode(uint16_t mode) { return tracking_enabled ? reader_mode_before_tracking : mode; }

uint16_t toggle_bar_relative(uint16_t) { return flip(bar_relative_reading); }

uint16_t read_window_key(uint16_t scan_code) {
    uint16_t slot = (uint16_t)(scan_code - 1);
    if (slot >= 1 && slot <= windows_per_bank) read_window(window_of_slot(slot));
    return 1;
}

BROUGHT_IN(dialogs) uint16_t set_monitor_time(uint16_t) {
    return ask_period(monitor_period, BROUGHT_IN_TEXT(dialogs, " The current monitor window time is %s tenths of a second. "));
}

BROUGHT_IN(dialogs) uint16_t set_tracking_time(uint16_t) {
    return ask_period(tracking_period, BROUGHT_IN_TEXT(dialogs, " The current tracking window time is %s tenths of a seconds. "));
}

BROUGHT_IN(dialogs) uint16_t set_echo_timeout(uint16_t) {
    decimal_text(timing_text, sizeof timing_text, echo_timeout / 2);
    speak_format(BROUGHT_IN_TEXT(dialogs, "The current time out delay is %s tenths of a second. "), timing_text);
    if (line_input(timing_text, 4, BROUGHT_IN_TEXT(dialogs, "Enter new time out delay. ")))
        echo_timeout = (uint16_t)(2 * leading_number(timing_text, 9999));
    stop_speech(0);
    return 0;
}

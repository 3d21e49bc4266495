#include "windows/new_text.h"

#include "platform/bios_calls.h"
#include "platform/shared_state.h"
#include "review/reading_engine.h"
#include "review/window_table.h"
#include "speech/beeper.h"
#include "speech/speech.h"
#include "speech/speech_state.h"

RESIDENT uint8_t new_text_reading = 0;
RESIDENT NewTextWatch new_text_watch = {};

namespace {

enum : uint16_t {
    rows = screen_rows,
    halves = 2 * screen_rows,
    settle_looks = 2,    // whole looks without a change before reading
    longest_wait = 18,   // ticks of steady change after which it is read anyway
    chatter_ticks = 91,  // five seconds: a row read changes again within them
    held_ticks = 55,     // three seconds a held row must keep still
    mode_offset = 0x0049,  // the video mode, then the columns
    cursor_offset = 0x0050,
};

constexpr NewTextWatch& w = new_text_watch;

// The digests of each row as it was last taken in (read, or passed over).
RESIDENT uint16_t heard[rows] = {};
// The low word of the tick count when a row was last read, or, while it is
// held as chatter, when it last changed.
RESIDENT uint16_t stamp[rows] = {};
RESIDENT uint32_t typed = 0;  // one bit a row: the cursor's at a key press
// Until this tick what was read may still be being spoken.
RESIDENT uint32_t speaking_until = 0;
RESIDENT uint16_t blank_row = 0;  // the digest of a row of blanks
RESIDENT uint8_t still = 0;       // whole looks in a row that found no change
RESIDENT uint8_t echoed = 0;
RESIDENT uint8_t cut = 0;         // a key asked the row being read to stop
RESIDENT uint8_t reading = 0;     // a row is being sent

uint16_t look_at(uint16_t half) {
    return text_cells_digest(w.text_segment, (uint16_t)(half * w.half_pairs * 4), w.half_pairs);
}

uint16_t row_digest(uint16_t left, uint16_t right) { return (uint16_t)((left << 3 | left >> 13) ^ right); }

uint16_t seen_row(uint16_t row) { return row_digest(w.seen[2 * row], w.seen[2 * row + 1]); }

uint16_t now() { return (uint16_t)bios_tick_count(); }

uint32_t bit(uint16_t row) { return (uint32_t)1 << row; }

void wake() {
    if (w.awake == 0) w.awake = 1;
    still = 0;
}

// A new mode or width: nothing of the old digests holds, and every row with
// text on it is new. Modes Orvo cannot read as text are not watched.
void take_geometry(uint16_t g) {
    w.geometry = g;
    w.sweep = 0;
    w.sweep_offset = 0;
    uint8_t mode = (uint8_t)g, width = (uint8_t)(g >> 8);
    // A half row is whole pairs of cells, so that half rows follow each other.
    if (!(mode <= 3 || mode == 7) || width < 4 || width > 132 || width % 4 != 0) {
        w.half_pairs = 0;
        return;
    }
    w.text_segment = mode == 7 ? 0xB000 : 0xB800;
    w.half_pairs = (uint16_t)(width / 4);
    // A row of blanks, by the same arithmetic as the platform's digest.
    uint32_t digest = 0;
    for (uint16_t i = w.half_pairs; i > 0; i--) digest = ((digest << 5) | (digest >> 27)) + 0x00200020u;
    uint16_t half = (uint16_t)(digest ^ (digest >> 16));
    blank_row = row_digest(half, half);
    for (uint16_t r = 0; r < rows; r++) heard[r] = (uint16_t)~blank_row;
    w.held = w.due = typed = 0;
    wake();
}

// Every half row; true when one differs from the last look.
bool look() {
    bool changed = false;
    for (uint16_t h = 0; h < halves; h++) {
        uint16_t d = look_at(h);
        if (d != w.seen[h]) changed = true;
        w.seen[h] = d;
    }
    return changed;
}

// How far the heard rows moved up: the shift under which most rows with
// text on them are found again (0 when none is). A row typed on since it was
// heard is no evidence: what it held then (a bare prompt, say) may be what
// a new row holds now.
uint16_t scroll_of(const uint16_t* fresh) {
    uint16_t best_shift = 0, best = 0;
    for (uint16_t shift = 0; shift < rows; shift++) {
        uint16_t found = 0;
        for (uint16_t r = 0; r + shift < rows; r++)
            if (fresh[r] != blank_row && fresh[r] == heard[r + shift] && !(typed & bit((uint16_t)(r + shift))))
                found++;
        if (found > best) {
            best = found;
            best_shift = shift;
        }
    }
    return best_shift;
}

// Rows a monitored window of the current bank covers: the monitor reads them.
uint32_t monitored_rows() {
    uint32_t mask = 0;
    if (!monitoring_enabled || current_bank >= bank_count) return 0;
    const ScreenWindow* win = &window_table[current_bank * windows_per_bank + 1];
    for (uint16_t slot = 0; slot < windows_per_bank; slot++, win++)
        if (win->monitored == 1)
            for (uint16_t r = win->top ? win->top : 1; r <= win->bottom && r <= rows; r++)
                mask |= bit((uint16_t)(r - 1));
    return mask;
}

// The settled screen against what was heard: which rows are new.
void take_in() {
    uint16_t fresh[rows];
    for (uint16_t r = 0; r < rows; r++) fresh[r] = seen_row(r);
    uint16_t shift = scroll_of(fresh);
    uint32_t held = w.held >> shift, due = w.due >> shift;
    // Chatter is a few rows changing where they stand; most of the screen
    // new is a new page (output that scrolled past every row heard, a
    // program's next screen), read whole. A new page has no room for the
    // rows typed on: they scrolled away or were drawn over.
    uint16_t changes = 0;
    for (uint16_t r = 0; r + shift < rows; r++)
        if (fresh[r] != heard[r + shift]) changes++;
    uint16_t t = now();
    bool local = changes <= rows / 3;
    uint32_t passed_over = (local ? typed >> shift : 0) | monitored_rows();
    for (uint16_t r = 0; r < rows; r++) {
        uint32_t b = bit(r);
        uint16_t from = (uint16_t)(r + shift);
        bool changed = from >= rows || fresh[r] != heard[from];
        stamp[r] = from < rows ? stamp[from] : (uint16_t)(t - chatter_ticks);
        heard[r] = fresh[r];
        // A row gone blank is forgotten: what comes on it next is new, not
        // chatter.
        if (fresh[r] == blank_row) stamp[r] = (uint16_t)(t - chatter_ticks);
        uint16_t age = (uint16_t)(t - stamp[r]);
        if (fresh[r] == blank_row || (passed_over & b) || (echoed && changed)) {
            held &= ~b;
            due &= ~b;
        } else if (changed && local && ((held & b) || age < chatter_ticks)) {
            held |= b;
            due &= ~b;
            stamp[r] = t;
        } else if (changed || ((held & b) && age >= held_ticks)) {
            held &= ~b;
            due |= b;
        }
    }
    w.held = held;
    w.due = due;
    typed = 0;
    echoed = 0;
}

bool blank_char(uint8_t c) { return c <= 0x20 || c == 0xFF || (c >= 0x80 && !speak_high_characters); }

// Reads a row's text, runs of blanks as one, none at the ends.
void read_row(uint16_t row) {
    uint16_t row_bytes = (uint16_t)(w.half_pairs * 8), offset = (uint16_t)(row * row_bytes),
             end = (uint16_t)(offset + row_bytes);
    // A row may take the synthesizer two seconds to say: until then a key
    // stops it, also one that comes while the row is still being sent.
    uint32_t t = bios_tick_count();
    if ((int32_t)(speaking_until - t) < 0) speaking_until = t;
    speaking_until += 36;
    uint16_t spoken = 0;
    bool gap = false;
    reading = 1;
    for (; offset < end && !cut; offset += 2) {
        uint8_t ch = peek8(w.text_segment, offset);
        if (blank_char(ch)) {
            gap = spoken != 0;
            continue;
        }
        if (gap) speak_char(' ');
        gap = false;
        speak_char(ch);
        spoken++;
    }
    // The stop after the character being sent when the key came, not in
    // the middle of it; a key during the phrase end leaves its stop to us
    // too, so that it comes after the end.
    if (!cut && spoken != 0) end_phrase();
    disable_interrupts();
    reading = 0;
    bool stop = cut;
    enable_interrupts();
    if (stop) stop_speech(0);
}

// The first row waiting, if it is still what was taken in: otherwise the
// screen has moved and the next look places it again.
void read_next_row() {
    uint16_t r = 0;
    while (r < rows && !(w.due & bit(r))) r++;
    if (r == rows) return;
    if (row_digest(look_at((uint16_t)(2 * r)), look_at((uint16_t)(2 * r + 1))) != heard[r]) {
        wake();
        return;
    }
    w.due &= ~bit(r);
    stamp[r] = now();
    read_row(r);
}

}  // namespace

void new_text_baseline() {
    w.started = 1;
    take_geometry(peek16(bios_data_segment, mode_offset));
    if (w.half_pairs == 0) return;
    look();
    uint16_t t = (uint16_t)(now() - chatter_ticks);
    for (uint16_t r = 0; r < rows; r++) {
        heard[r] = seen_row(r);
        stamp[r] = t;
    }
    w.awake = still = echoed = 0;
    w.last_cursor = peek16(bios_data_segment, cursor_offset);
}

// The DOS timer entry makes the same quiet look itself, before it builds a
// frame (platform/dos/timer_entry.S): keep the two in step.
bool new_text_tick() {
    if (!new_text_reading || !w.started || in_review_mode || dialog_waiting || keyboard_busy || engine_running)
        return false;
    uint16_t g = peek16(bios_data_segment, mode_offset);
    if (g != w.geometry) take_geometry(g);
    if (w.half_pairs == 0) return false;
    uint16_t cursor = peek16(bios_data_segment, cursor_offset);
    if (cursor != w.last_cursor || w.poked) wake();
    w.last_cursor = cursor;
    w.poked = 0;
    // A row held as chatter is looked at again about once a second.
    if (w.held && (now() & 0x0F) == 0) wake();
    if (!w.awake) {
        if (text_cells_digest(w.text_segment, w.sweep_offset, w.half_pairs) != w.seen[w.sweep]) {
            wake();
        } else if (++w.sweep < halves) {
            w.sweep_offset = (uint16_t)(w.sweep_offset + w.half_pairs * 4);
        } else {
            w.sweep = 0;
            w.sweep_offset = 0;
        }
    }
    return w.awake || w.due;
}

void new_text_work() {
    if (w.awake) {
        still = look() ? 0 : (uint8_t)(still + 1);
        if (w.awake < 255) w.awake++;
        if (still < settle_looks && w.awake < longest_wait) return;
        take_in();
        w.awake = still = 0;
    }
    cut = 0;
    if (w.due) read_next_row();
}

bool new_text_key(uint8_t scan_code) {
    if (!new_text_reading || (scan_code & 0x80) || scan_code == 0xE0 || scan_code == 0xE1) return false;
    uint8_t row = peek8(bios_data_segment, cursor_offset + 1);
    if (row < rows) typed |= bit(row);
    wake();
    w.due = 0;
    cut = 1;
    uint32_t t = bios_tick_count();
    bool speaking = (int32_t)(speaking_until - t) > 0;
    speaking_until = t;
    return speaking && !reading;
}

void new_text_echoed() { echoed = 1; }

void new_text_screen_call() { w.poked = 1; }

uint16_t toggle_new_text(uint16_t) {
    new_text_reading = new_text_reading ? 0 : 1;
    if (new_text_reading) {
        new_text_baseline();
        tone();
    } else {
        w.due = 0;
        tones(2);
    }
    return 1;
}

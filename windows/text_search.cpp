#include "windows/text_search.h"

#include "platform/bios_calls.h"
#include "review/review_cursor.h"
#include "speech/line_input.h"
#include "speech/speech.h"
#include "windows/colours.h"

RESIDENT char search_text[search_text_size] = "";

namespace {

// DOS standard-input status: the key, if any, stays in the buffer.
bool key_waiting() {
    Regs r = regs_with_ax(0x0B00);
    raise_interrupt(0x21, r);
    return r.al() != 0;
}

uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? (uint8_t)(c - ('a' - 'A')) : c; }

BROUGHT_IN(search) void search_from_cursor(const char* text) {
    ReviewCursor start = review_cursor;
    if (search_screen(text)) {
        speak_text(BROUGHT_IN_TEXT(search, " found. "));
        return;
    }
    review_cursor = start;
    place_hardware_cursor();
    speak_text(BROUGHT_IN_TEXT(search, " not found. "));
}

}  // namespace

BROUGHT_IN(search) uint16_t search_screen(const char* text) {
    // The cell under the review cursor never starts a match.
    bool more = next_window_cell();
    for (;;) {
        ReviewCursor candidate = review_cursor;
        bool matched = true;
        for (const char* p = text; *p; p++) {
            if (key_waiting()) return 0;
            // Reaching the window's last cell after a character counts as a
            // mismatch, so no occurrence ends in the last two cells.
            if (upper((uint8_t)*p) != upper(read_cell_char()) || !next_window_cell()) {
                matched = false;
                break;
            }
        }
        review_cursor = candidate;
        if (matched) {
            place_hardware_cursor();
            return 1;
        }
        if (!more) return 0;
        more = next_window_cell();
        if (!more) return 0;
    }
}

BROUGHT_IN(search) uint16_t find_text(uint16_t) {
    // A cancelled answer has already stopped the speech in line_input.
    if (!line_input(search_text, search_text_max, BROUGHT_IN_TEXT(search, "Enter the search text. Press escape to cancel. "))) return 0;
    search_from_cursor(search_text);
    return 0;
}

BROUGHT_IN(search) uint16_t find_again(uint16_t) {
    search_from_cursor(search_text);
    return 0;
}

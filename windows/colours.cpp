/*
 * Finds the next cell in the current window that has a chosen foreground and background.
 * choose_colour asks for both by voice, keeps the answers in the four variables below and goes on
 * to find_colour, which can also run alone to repeat the search with the same answers. The search
 * moves the shared review cursor itself, cell by cell, and puts it back when nothing matches.
 */
#include "windows/colours.h"

#include "platform/bios_calls.h"
#include "platform/text.h"
#include "review/attribute_speech.h"
#include "review/review_cursor.h"
#include "review/window_table.h"
#include "speech/speech.h"

// When an any flag is set, the colour beside it is not looked at.
RESIDENT uint8_t search_foreground = 7;
RESIDENT uint8_t search_background = 0;
RESIDENT uint8_t any_foreground = 0;
RESIDENT uint8_t any_background = 0;

namespace {

// One colour question, asked until answered. Returns false on Escape.
BROUGHT_IN(search) bool ask_colour(const char* question, const char* list_intro, uint8_t count, uint8_t& any, uint8_t& colour) {
    for (;;) {
        speak_text(question);
        uint16_t key = get_key();
        // Cuts the question off as soon as a key is pressed.
        stop_speech(0);
        if (key == key_escape) return false;
        // Only the character counts: Ctrl+M lists the colours like Enter.
        uint8_t c = (uint8_t)key;
        if (c == '\r') {
            speak_text(list_intro);
            for (uint8_t i = 0; i < count; i++) speak_text(colour_names[i]);
            continue;
        }
        if (c == '?') {
            any = 1;
            return true;
        }
        if (c >= 'A' && c <= 'Z') c = (uint8_t)(c + ('a' - 'A'));
        for (uint8_t i = 0; i < count; i++) {
            // The letter is the second character of the name. The first match wins, so the names
            // offered need different letters there for each to be reachable.
            if ((uint8_t)colour_names[i][1] == c) {
                colour = i;
                return true;
            }
        }
        speak_text(BROUGHT_IN_TEXT(search, "Invalid color. Try again. "));
    }
}

// The low four bits are the foreground and the high four the background: 0x1F is 15 on 1.
BROUGHT_IN(search) bool colour_matches(uint8_t attribute) {
    return (any_foreground || (attribute & 0x0F) == search_foreground) &&
           (any_background || (attribute >> 4) == search_background);
}

}  // namespace

// False can also mean that the cursor has just moved onto the window's last cell, so the caller
// must still test the cell it stands on.
BROUGHT_IN(search) bool next_window_cell() {
    const ScreenWindow& w = current_window_record();
    ReviewCursor before = review_cursor;
    cursor_right();
    // A cursor that cannot move (also one left outside the window) has
    // reached the end as surely as the window's last cell.
    bool moved = review_cursor.column != before.column || review_cursor.row != before.row;
    return moved && !(review_cursor.row == w.bottom && review_cursor.column == w.right);
}

BROUGHT_IN(search) uint16_t choose_colour(uint16_t) {
    // ask_colour only ever sets these flags, so an old "any" would otherwise stay in force.
    any_foreground = 0;
    any_background = 0;
    if (!ask_colour(BROUGHT_IN_TEXT(search, "What is the foreground color. hit return for a color list, question mark to match any color, "
                    "or escape to cancel. "),
                    BROUGHT_IN_TEXT(search, "To select a foreground, type the first letter of the color. "), 16, any_foreground,
                    search_foreground))
        return 0;
    speak_format(BROUGHT_IN_TEXT(search, " foreground, %s"), any_foreground ? BROUGHT_IN_TEXT(search, " any ") : colour_names[search_foreground & 0x0F]);
    end_phrase();
    if (!ask_colour(BROUGHT_IN_TEXT(search, "What is the background color, hit return for a color list, question mark to match any color, "
                    "escape to cancel. "),
                    BROUGHT_IN_TEXT(search, "To select a background, type the first letter of the color. "), 8, any_background,
                    search_background))
        return 0;
    speak_format(BROUGHT_IN_TEXT(search, " background, %s"), any_background ? BROUGHT_IN_TEXT(search, " any ") : colour_names[search_background & 0x07]);
    end_phrase();
    return find_colour(0);
}

// Returns 1 with the cursor on the match, or 0. From column 5 in a run that ends at 9, with the
// next match at 20, the first loop stops at 10 and the second at 20.
BROUGHT_IN(search) uint16_t find_colour(uint16_t) {
    ReviewCursor start = review_cursor;
    // Past the run of matching cells the cursor stands in, then on to the
    // next match.
    bool matching = true;
    bool more = true;
    while (matching && more) {
        more = next_window_cell();
        matching = colour_matches((uint8_t)(read_cell() >> 8));
    }
    bool found = false;
    // Still matching here means that the run went on to the window's end, which counts as not
    // found.
    if (!matching) {
        while (!matching && more) {
            more = next_window_cell();
            matching = colour_matches((uint8_t)(read_cell() >> 8));
        }
        found = matching;
    }
    if (found) {
        speak_text(BROUGHT_IN_TEXT(search, " found "));
        return 1;
    }
    speak_text(BROUGHT_IN_TEXT(search, "Color not found. Cursor unchanged. "));
    review_cursor = start;
    place_hardware_cursor();
    return 0;
}

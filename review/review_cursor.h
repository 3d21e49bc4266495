// The review cursor and cell access.
#pragma once

#include <stdint.h>

#include "platform/bios_calls.h"  // screen_rows

struct ReviewCursor {
    uint8_t column;
    uint8_t row;
};

extern ReviewCursor review_cursor;
extern uint8_t last_spoken_attribute;
extern uint8_t direct_video;  // 1: read video memory in text modes (default)


// Reads the rectangle (1-based, inclusive) into out, two bytes a cell
// (character, attribute), row by row. Refuses (returns false, reads nothing)
// a rectangle off the screen or inverted, or one larger than out_size.
bool read_screen(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t* out, uint16_t out_size);
// Whether the first count bytes of the rectangle, as read_screen would read
// it into limit bytes, equal bytes, straight from video memory: 1 they do, 0
// they do not, -1 where only read_screen can tell (graphics modes, direct
// access off) or would refuse the rectangle.
int screen_matches(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, const uint8_t* bytes, uint16_t count,
                   uint16_t limit);
// The attribute of the cell at a 1-based column and row, read as a one-cell
// screen copy.
uint8_t attribute_at(uint8_t column, uint8_t row);
// The hot key that speaks the colours under the cursor, also heard when the
// cell reading meets a new attribute.
uint16_t speak_attribute(uint16_t);

uint8_t read_cell_char();
uint16_t read_cell();
void capture_application_cursor();
void place_hardware_cursor();  // hardware cursor onto the review cursor

uint16_t cursor_right(uint16_t = 0);
uint16_t cursor_left(uint16_t = 0);
uint16_t cursor_down(uint16_t = 0);
uint16_t cursor_up(uint16_t = 0);
uint16_t cursor_line_start(uint16_t = 0);
uint16_t cursor_line_end(uint16_t = 0);
uint16_t cursor_window_home(uint16_t = 0);
uint16_t cursor_window_end(uint16_t = 0);
uint16_t cursor_to_application(uint16_t = 0);

void speak_cell();
// speak_cell for the cell at the review cursor already read (its character
// and attribute bytes, as read_screen gives them), by a reading that took
// its whole row at once.
void speak_cell_of(const uint8_t* cell);
uint16_t speak_char_unmuted(uint16_t word);
uint16_t review_silence_key(uint16_t);

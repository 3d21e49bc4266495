// Reading the screen by lines.
#pragma once

#include <stdint.h>

// Speaks from the review cursor along its row, up to the window's last
// column (not spoken); the cursor ends on the next row's first column.
uint16_t read_line_from_cursor(uint16_t = 0);
// The line above, leaving the review cursor at its start.
uint16_t read_previous_line(uint16_t = 0);
// Asks for a line, jumps there and reads it (from wherever the cursor
// stands when the jump is cancelled or refused).
uint16_t read_numbered_line(uint16_t = 0);
// The whole row of the hardware cursor, from the screen's first column;
// neither cursor moves.
uint16_t read_current_line(uint16_t = 0);
bool current_line_reading();  // read_current_line is running

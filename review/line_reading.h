// Reading the screen by lines.
#pragma once

#include <stdint.h>

// Speaks from the review cursor along its row, up to the window's last
// column (not spoken); the cursor ends on the next row's first column.
uint16_t read_line_from_cursor(uint16_t = 0);

// Searching the current window for a text.
#pragma once

#include <stdint.h>

enum : uint16_t { search_text_max = 50, search_text_size = search_text_max + 1 };

// The last text searched for; the default answer of the next search.
extern char search_text[search_text_size];

// From the cell after the review cursor. 1: the review cursor is on the
// first character of the occurrence; 0: not found or a key was pressed (the
// review cursor is left where the search stopped).
uint16_t search_screen(const char* text);
uint16_t find_text(uint16_t = 0);
uint16_t find_again(uint16_t = 0);

// The colours of a screen cell, spoken: the colour names, and the hot key
// that speaks the attribute under the cursor (also heard when the cell
// reading meets a new attribute).
#pragma once

#include <stdint.h>

extern const char colour_names[16][10];

uint16_t speak_attribute(uint16_t);

// The colours of a screen cell, spoken: the colour names, and an attribute
// byte said as its colours and its number.
#pragma once

#include <stdint.h>

extern const char colour_names[16][10];

void speak_colours(uint8_t attribute);

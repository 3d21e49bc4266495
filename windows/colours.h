// Colour names and the spoken attribute.
#pragma once

#include <stdint.h>

extern const char colour_names[16][10];

uint16_t speak_attribute(uint16_t);
